#include "platform/win32/Win32Clock.h"

#include "platform/win32/ClockCorrection.h"

#include <windows.h>

namespace horavell {

namespace {

static_assert(sizeof(SYSTEMTIME) == sizeof(SystemTime));

SystemTime fromWindows(const SYSTEMTIME& time) {
    return {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
            time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
}

SYSTEMTIME toWindows(const SystemTime& time) {
    SYSTEMTIME result{};
    result.wYear = time.wYear;
    result.wMonth = time.wMonth;
    result.wDayOfWeek = time.wDayOfWeek;
    result.wDay = time.wDay;
    result.wHour = time.wHour;
    result.wMinute = time.wMinute;
    result.wSecond = time.wSecond;
    result.wMilliseconds = time.wMilliseconds;
    return result;
}

// The clock to the 100 nanoseconds. The precise reading came with Windows 8; older systems have
// only the reading of the last clock interrupt.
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

// Enables the right to set the clock on the process token; false when the account does not
// hold it.
bool enableClockRight() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = false;
    if (LookupPrivilegeValueA(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr))
        // The call succeeds also when the account does not hold the right at all.
        enabled = GetLastError() != ERROR_NOT_ALL_ASSIGNED;
    CloseHandle(token);
    return enabled;
}

} // namespace

ClockReading Win32Clock::GetSystemTime() {
    SYSTEMTIME now{};
    ::GetSystemTime(&now);
    return {fromWindows(now)};
}

std::unique_ptr<ClockSetting> Win32Clock::SetSystemTime(const ClockReading& reading,
                                                        const SystemTime& utc) {
    ClockAnswer answer;
    if (enableClockRight()) {
        const std::optional<ClockTarget> target = clockTarget(reading.utc, utc, preciseNow());
        if (target) {
            const SYSTEMTIME time = toWindows(target->time);
            if (::SetSystemTime(&time))
                answer = ClockAnswer::moved(static_cast<double>(target->movedUnits) /
                                            static_cast<double>(fileTimeUnitsPerMs));
        }
    }
    return std::make_unique<AnsweredSetting>(answer);
}

SystemTime Win32Clock::GetLocalTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return fromWindows(now);
}

std::uint32_t Win32Clock::GetTickCount() {
    return ::GetTickCount();
}

} // namespace horavell
