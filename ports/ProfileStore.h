#pragma once

#include <optional>
#include <string>

namespace horavell {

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

    // Sets `key` in `section` to `value`, creating the file, the section or the key where they
    // are missing and leaving every other line as it was. Returns false when the file could not
    // be written; the file then holds what it held before.
    virtual bool writeString(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& value) = 0;
};

} // namespace horavell
