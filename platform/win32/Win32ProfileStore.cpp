#include "platform/win32/Win32ProfileStore.h"

#include "core/AsciiCase.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <windows.h>

namespace horavell {

namespace {

// 1,023 characters and the terminating zero.
constexpr DWORD bufferSize = 1024;
// The most that WritePrivateProfileSectionA takes, the final zeros included.
constexpr std::size_t maxSectionText = 65'535;

std::string profileString(const std::string& path, const std::string& section,
                          const std::string& key, const char* fallback) {
    char buffer[bufferSize] = {};
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback, buffer,
                                                  bufferSize, path.c_str());
    return std::string(buffer, length);
}

// The names of the section's keys, as the system lists them when no key is named: each ended by
// a zero, the list by a second one.
std::vector<std::string> keyNames(const std::string& path, const std::string& section) {
    std::vector<char> buffer(32 * 1024);
    for (;;) {
        const DWORD length =
            GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                     static_cast<DWORD>(buffer.size()), path.c_str());
        // A list cut short comes back two characters short of the buffer.
        if (length + 2 < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::string> names;
    for (const char* name = buffer.data(); *name != '\0'; name += std::strlen(name) + 1)
        names.emplace_back(name);
    return names;
}

bool writeKey(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value) {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) !=
           FALSE;
}

bool writeSection(const std::string& path, const ProfileSectionChange& change) {
    std::string text;
    for (const ProfileEntry& entry : change.entries) {
        text += entry.key + "=" + entry.value;
        text += '\0';
    }
    if (text.size() + 1 > maxSectionText) {
        return std::all_of(change.entries.begin(), change.entries.end(),
                           [&](const ProfileEntry& entry) {
                               return writeKey(path, change.section, entry.key, entry.value);
                           });
    }
    // The text's own zero ends the list: the last entry's zero and this one make the pair.
    if (text.empty())
        text += '\0';
    return WritePrivateProfileSectionA(change.section.c_str(), text.c_str(), path.c_str()) != FALSE;
}

} // namespace

std::optional<std::string> Win32ProfileStore::readString(const std::string& path,
                                                         const std::string& section,
                                                         const std::string& key) {
    // The function gives the caller's default for a missing key, and no default is safe from
    // being a value: a key that gives each of two defaults is missing.
    std::string value = profileString(path, section, key, "0");
    if (value == "0" && profileString(path, section, key, "1") == "1")
        return std::nullopt;
    return value;
}

std::vector<ProfileEntry> Win32ProfileStore::readSection(const std::string& path,
                                                         const std::string& section) {
    std::vector<ProfileEntry> entries;
    std::set<std::string> seen;
    for (std::string& name : keyNames(path, section)) {
        std::string lowered = name;
        for (char& c : lowered)
            c = lowerAscii(c);
        if (!seen.insert(std::move(lowered)).second)
            continue;
        std::string value = profileString(path, section, name, "");
        entries.push_back({std::move(name), std::move(value)});
    }
    return entries;
}

bool Win32ProfileStore::write(const std::string& path, const std::vector<ProfileChange>& changes) {
    for (const ProfileChange& change : changes) {
        const auto* key = std::get_if<ProfileKeyChange>(&change);
        const bool written = key ? writeKey(path, key->section, key->key, key->value)
                                 : writeSection(path, std::get<ProfileSectionChange>(change));
        if (!written)
            return false;
    }
    return true;
}

} // namespace horavell
