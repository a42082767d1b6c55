#pragma once

#include "core/DateTime.h"
#include "ports/ClockPort.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace horavell::test {

// A clock that only the test moves. Time is held in whole milliseconds since 30 December 1899,
// so readings are exact; the local time is UTC plus a fixed offset.
class FakeClock : public ClockPort {
public:
    std::int64_t utcMs = 0;           // the system clock, UTC
    std::int64_t localOffsetMs = 0;   // local time minus UTC
    std::uint32_t tickCount = 0;      // the tick counter
    bool refuseSet = false;           // SetSystemTime reports failure and changes nothing
    std::vector<SystemTime> setCalls; // every SetSystemTime request, in order
    std::function<void()> onSet;      // runs inside each SetSystemTime, before it returns

    // A clock at the given UTC date-time.
    void setUtc(const SystemTime& utc);
    // Moves both the clock and the tick counter on (the counter wraps modulo 2^32).
    void advance(std::int64_t ms);

    SystemTime GetSystemTime() override;
    bool SetSystemTime(const SystemTime& utc) override;
    SystemTime GetLocalTime() override;
    std::uint32_t GetTickCount() override;
};

// A calendar record from its fields, for tables of cases.
SystemTime makeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int millisecond = 0);

} // namespace horavell::test
