#include "platform/win32/PreciseNow.h"

#include <windows.h>

namespace horavell {

FileTime preciseNow() {
    using PreciseReading = void(WINAPI*)(LPFILETIME);
    static const PreciseReading precise = [] {
        const HMODULE kernel = GetModuleHandleA("kernel32.dll");
        const FARPROC found =
            kernel ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
        // void (*)() converts to and from every function pointer type without a warning.
        return reinterpret_cast<PreciseReading>(reinterpret_cast<void (*)()>(found));
    }();
    FILETIME now{};
    if (precise)
        precise(&now);
    else
        GetSystemTimeAsFileTime(&now);
    return (static_cast<FileTime>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

} // namespace horavell
