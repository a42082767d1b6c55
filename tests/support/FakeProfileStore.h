#pragma once

#include "ports/ProfileStore.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace horavell::test {

// Settings files held in memory, with section and key names matched without regard to case as
// the real stores match them. A path in `readOnly` refuses every write.
class FakeProfileStore : public ProfileStore {
public:
    struct Write {
        std::string path, section, key, value;
        friend bool operator==(const Write&, const Write&) = default;
    };

    std::set<std::string> readOnly;
    std::vector<Write> writes; // every write that succeeded, in order

    // Puts a value in place as if the file held it, without recording a write.
    void put(const std::string& path, const std::string& section, const std::string& key,
             const std::string& value);
    // The value a file holds, or nothing.
    std::optional<std::string> get(const std::string& path, const std::string& section,
                                   const std::string& key) const;
    bool exists(const std::string& path) const;

    std::optional<std::string> readString(const std::string& path, const std::string& section,
                                          const std::string& key) override;
    bool writeString(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& value) override;

private:
    using Section = std::map<std::string, std::string>; // lower-case key -> value
    std::map<std::string, std::map<std::string, Section>> m_files;
};

} // namespace horavell::test
