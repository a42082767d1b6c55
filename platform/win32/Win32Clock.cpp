#include "platform/win32/Win32Clock.h"

#include "platform/win32/ClockCorrection.h"
#include "platform/win32/PreciseNow.h"

#include <string>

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
    const auto from = fileTimeFromSystemTime(reading.utc);
    const auto to = fileTimeFromSystemTime(utc);
    if (from && to) {
        const auto units = static_cast<std::int64_t>(*to) - static_cast<std::int64_t>(*from);
        const ClockMoveResult result =
            moveSystemClock(units / static_cast<std::int64_t>(fileTimeUnitsPerMs));
        if (result.moved)
            answer = ClockAnswer::moved(static_cast<double>(result.movedUnits) /
                                        static_cast<double>(fileTimeUnitsPerMs));
        else if (result.error == ERROR_PRIVILEGE_NOT_HELD)
            answer = ClockAnswer::failed(ClockTrouble::NoRight);
        else
            answer = ClockAnswer::failed(ClockTrouble::Rejected,
                                         "error " + std::to_string(result.error));
    } else {
        answer = ClockAnswer::failed(ClockTrouble::Rejected);
    }
    return std::make_unique<AnsweredSetting>(answer);
}

ClockMoveResult Win32Clock::moveSystemClock(std::int64_t ms) {
    if (!enableClockRight())
        return {false, 0, ERROR_PRIVILEGE_NOT_HELD};
    return applyClockMove(preciseNow(), ms, [](const SystemTime& utc, std::uint32_t& error) {
        const SYSTEMTIME time = toWindows(utc);
        if (::SetSystemTime(&time))
            return true;
        error = GetLastError();
        return false;
    });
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
