#include "platform/win32/Win32ProfileStore.h"

#include <windows.h>

namespace horavell {

namespace {

// 1,023 characters and the terminating zero.
constexpr DWORD bufferSize = 1024;

std::string profileString(const std::string& path, const std::string& section,
                          const std::string& key, const char* fallback) {
    char buffer[bufferSize] = {};
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback, buffer,
                                                  bufferSize, path.c_str());
    return std::string(buffer, length);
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

bool Win32ProfileStore::writeString(const std::string& path, const std::string& section,
                                    const std::string& key, const std::string& value) {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) !=
           FALSE;
}

} // namespace horavell
