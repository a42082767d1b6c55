#pragma once

#include "ports/ProfileStore.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace horavell::test {

// Settings files held in memory, with section and key names matched without regard to case as
// the real stores match them. A path in `readOnly` refuses every write; a write of `failingKey`
// fails as a file that turns read-only halfway would. A save's changes are made one by one, as
// the Windows profile functions make them: those before a failed one stay made.
class FakeProfileStore : public ProfileStore {
public:
    struct Write {
        std::string path, section, key, value;
        friend bool operator==(const Write&, const Write&) = default;
    };

    std::set<std::string> readOnly;
    std::string failingKey;
    std::vector<Write> writes; // every key written, in order, a section's keys one by one
    int commits = 0;           // the calls of write, each one save of the file

    // Puts a value in place as if the file held it, without recording a write.
    void put(const std::string& path, const std::string& section, const std::string& key,
             const std::string& value);
    // The value a file holds, or nothing.
    std::optional<std::string> get(const std::string& path, const std::string& section,
                                   const std::string& key) const;
    bool exists(const std::string& path) const;

    std::optional<std::string> readString(const std::string& path, const std::string& section,
                                          const std::string& key) override;
    std::vector<ProfileEntry> readSection(const std::string& path,
                                          const std::string& section) override;
    bool write(const std::string& path, const std::vector<ProfileChange>& changes) override;

private:
    // A section's keys in the order they were first written: the key as written, its value.
    using Section = std::vector<std::pair<std::string, std::string>>;
    const Section* findSection(const std::string& path, const std::string& section) const;
    bool writeKey(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& value);

    std::map<std::string, std::map<std::string, Section>> m_files; // by lower-case section
};

} // namespace horavell::test
