#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace horavell {

// One key of a section and its value.
struct ProfileEntry {
    std::string key;
    std::string value;
    friend bool operator==(const ProfileEntry&, const ProfileEntry&) = default;
};

// A change of one save: `key` in `section` set to `value`, created where it is missing.
struct ProfileKeyChange {
    std::string section;
    std::string key;
    std::string value;
};

// A change of one save: the keys of `section` replaced whole by `entries`, in their order (the
// section created where it is missing; its keys not among `entries` go).
struct ProfileSectionChange {
    std::string section;
    std::vector<ProfileEntry> entries;
};

using ProfileChange = std::variant<ProfileKeyChange, ProfileSectionChange>;

// An INI file of the Windows profile-file layout, addressed by its full path for every call and
// never held open between calls ("[Section]" lines, then "Key=Value" lines).
class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    // The value of `key` in `section` of the file at `path`, at most 1,023 characters (a longer
    // value is cut there); nothing when the file, the section or the key is missing. Section and
    // key names match without regard to ASCII case; blanks around the value are not part of it.
    virtual std::optional<std::string>
    readString(const std::string& path, const std::string& section, const std::string& key) = 0;

    // The keys of `section` with their values as readString gives them, in the file's order,
    // each name once; none when the file or the section is missing.
    virtual std::vector<ProfileEntry> readSection(const std::string& path,
                                                  const std::string& section) = 0;

    // Makes the changes of one save, in their order, every other line left as it was. Returns
    // false when the file could not be written. Where the store can replace the file whole it
    // makes all of them or none; where it cannot, the changes before the failed one stay made
    // and the failed one and those after it are not made.
    virtual bool write(const std::string& path, const std::vector<ProfileChange>& changes) = 0;
};

} // namespace horavell
