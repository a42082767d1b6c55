#include "platform/win32/Win32OsVersion.h"

#include <windows.h>

namespace horavell {

unsigned Win32OsVersion::majorVersion() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) ? info.dwMajorVersion : 0;
}

} // namespace horavell
