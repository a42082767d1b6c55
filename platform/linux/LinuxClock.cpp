#include "platform/linux/LinuxClock.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "platform/linux/TimeOffset.h"

namespace horavell {

namespace {
constexpr std::int64_t secondsPerDay = 86'400;
constexpr long nsPerMs = 1'000'000;

timespec readClock(clockid_t id) {
    timespec now{};
    // Both clocks exist on every kernel the program runs on; a failure means no reading at all.
    if (clock_gettime(id, &now) != 0) {
        throw Error("Unable to read the system clock");
    }
    return now;
}
} // namespace

SystemTime utcFromTimespec(const timespec& moment) {
    const auto seconds = static_cast<std::int64_t>(moment.tv_sec);
    const std::int64_t days = floorDiv(seconds, secondsPerDay);
    const std::int64_t secondOfDay = seconds - days * secondsPerDay; // [0, 86399]
    return systemTimeFromDays(days, secondOfDay * 1000 + moment.tv_nsec / nsPerMs);
}

ClockReading LinuxClock::GetSystemTime() {
    return {utcFromTimespec(readClock(CLOCK_REALTIME))};
}

LinuxClock::LinuxClock(TimeService& timeService) : m_timeService(timeService) {}

std::unique_ptr<ClockSetting> LinuxClock::SetSystemTime(const ClockReading& reading,
                                                        const SystemTime& utc) {
    const auto offset = offsetMicroseconds(reading.utc, utc);
    if (!offset) {
        return std::make_unique<AnsweredSetting>(
            ClockAnswer::failed(ClockTrouble::Rejected, "not a valid date and time"));
    }
    return m_timeService.setTimeRelative(*offset);
}

SystemTime LinuxClock::GetLocalTime() {
    const timespec now = readClock(CLOCK_REALTIME);
    tm local{};
    if (localtime_r(&now.tv_sec, &local) == nullptr) {
        throw Error("Unable to read the system clock");
    }
    SystemTime time;
    time.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    time.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    time.wDay = static_cast<std::uint16_t>(local.tm_mday);
    time.wHour = static_cast<std::uint16_t>(local.tm_hour);
    time.wMinute = static_cast<std::uint16_t>(local.tm_min);
    time.wSecond = static_cast<std::uint16_t>(local.tm_sec);
    time.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / nsPerMs);
    return time;
}

std::uint32_t LinuxClock::GetTickCount() {
    const timespec now = readClock(CLOCK_BOOTTIME);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                    static_cast<std::uint64_t>(now.tv_nsec / nsPerMs);
    return static_cast<std::uint32_t>(ms); // modulo 2^32, as the counter wraps
}

} // namespace horavell
