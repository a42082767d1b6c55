#pragma once

#include "platform/ClockPort.h"

#include <ctime>

namespace horavell {

// The calendar record of a moment given as seconds and nanoseconds since 1970-01-01 00:00 UTC,
// in UTC, truncated to the millisecond; also before 1970.
SystemTime utcFromTimespec(const timespec& moment);

// The Linux system clock: CLOCK_REALTIME for the date and time (UTC, and local time through the
// process's time zone), CLOCK_BOOTTIME for the tick count, which counts suspended time and is
// not moved by setting the clock. This port reads the clock only: it never sets it.
class LinuxClock : public ClockPort {
public:
    SystemTime GetSystemTime() override;
    // Does not set the clock and reports so, always.
    bool SetSystemTime(const SystemTime& utc) override;
    SystemTime GetLocalTime() override;
    std::uint32_t GetTickCount() override;

    // The full-precision reading behind the last GetSystemTime. A setting made relative to it
    // keeps both the nanoseconds below the record's millisecond and the time that passed since.
    const timespec& lastReading() const { return m_lastReading; }

private:
    timespec m_lastReading{};
};

} // namespace horavell
