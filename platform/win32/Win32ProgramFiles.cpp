#include "platform/win32/Win32ProgramFiles.h"

#include <vector>

#include <windows.h>

namespace horavell {

std::string Win32ProgramFiles::programFilePath() {
    // A path may be longer than MAX_PATH; a full buffer means the path was cut.
    for (std::vector<char> buffer(MAX_PATH);; buffer.resize(buffer.size() * 2)) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
        if (length == 0)
            return {};
        if (length < size)
            return std::string(buffer.data(), length);
        if (buffer.size() >= 32768)
            return {};
    }
}

std::string Win32ProgramFiles::directorySeparators() {
    return "\\:";
}

std::string Win32ProgramFiles::settingsDirectory(const std::string& programDir) {
    return programDir;
}

} // namespace horavell
