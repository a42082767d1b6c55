#include "platform/win32/Win32ProfileStore.h"

#include <windows.h>

namespace horavell {

namespace {

// A value is the rest of one line of the file, so it never holds a line break: a default made
// of one tells a missing key from any value, the empty one included.
constexpr char missing[] = "\n";
// 1,023 characters and the terminating zero.
constexpr DWORD bufferSize = 1024;

} // namespace

std::optional<std::string> Win32ProfileStore::readString(const std::string& path,
                                                         const std::string& section,
                                                         const std::string& key) {
    char buffer[bufferSize] = {};
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), missing, buffer,
                                                  bufferSize, path.c_str());
    std::string value(buffer, length);
    if (value == missing)
        return std::nullopt;
    return value;
}

bool Win32ProfileStore::writeString(const std::string& path, const std::string& section,
                                    const std::string& key, const std::string& value) {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) !=
           FALSE;
}

} // namespace horavell
