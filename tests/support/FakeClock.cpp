#include "tests/support/FakeClock.h"

#include <cmath>

namespace horavell::test {

namespace {
constexpr double msPerDay = 86'400'000.0;

std::int64_t toMs(const SystemTime& time) {
    return std::llround(systemTimeToDateTime(time) * msPerDay);
}

SystemTime fromMs(std::int64_t ms) {
    return dateTimeToSystemTime(static_cast<double>(ms) / msPerDay);
}
} // namespace

void FakeClock::setUtc(const SystemTime& utc) {
    utcMs = toMs(utc);
}

void FakeClock::advance(std::int64_t ms) {
    utcMs += ms;
    tickCount = static_cast<std::uint32_t>(tickCount + static_cast<std::uint64_t>(ms));
}

SystemTime FakeClock::GetSystemTime() {
    return fromMs(utcMs);
}

bool FakeClock::SetSystemTime(const SystemTime& utc) {
    setCalls.push_back(utc);
    if (onSet) {
        onSet();
    }
    if (refuseSet) {
        return false;
    }
    utcMs = toMs(utc);
    return true;
}

SystemTime FakeClock::GetLocalTime() {
    return fromMs(utcMs + localOffsetMs);
}

std::uint32_t FakeClock::GetTickCount() {
    return tickCount;
}

SystemTime makeTime(int year, int month, int day, int hour, int minute, int second,
                    int millisecond) {
    SystemTime time;
    time.wYear = static_cast<std::uint16_t>(year);
    time.wMonth = static_cast<std::uint16_t>(month);
    time.wDay = static_cast<std::uint16_t>(day);
    time.wHour = static_cast<std::uint16_t>(hour);
    time.wMinute = static_cast<std::uint16_t>(minute);
    time.wSecond = static_cast<std::uint16_t>(second);
    time.wMilliseconds = static_cast<std::uint16_t>(millisecond);
    return time;
}

} // namespace horavell::test
