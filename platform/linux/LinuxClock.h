#pragma once

#include "platform/linux/TimeService.h"
#include "ports/ClockPort.h"

#include <ctime>
#include <memory>

namespace horavell {

// The calendar record of a moment given as seconds and nanoseconds since 1970-01-01 00:00 UTC,
// in UTC, truncated to the millisecond; also before 1970.
SystemTime utcFromTimespec(const timespec& moment);

// The Linux system clock: CLOCK_REALTIME for the date and time (UTC, and local time through the
// process's time zone), CLOCK_BOOTTIME for the tick count, which counts suspended time and is
// not moved by setting the clock. The port never sets the clock itself: it asks the system's
// time service to move it.
class LinuxClock : public ClockPort {
public:
    // Sets the clock through systemd-timedated on the system bus.
    LinuxClock();
    // Sets the clock through `timeService`, which must outlive the port.
    explicit LinuxClock(TimeService& timeService);

    SystemTime GetSystemTime() override;
    // Asks the time service to move the clock by the difference between `utc` and the record
    // that the last GetSystemTime returned (a whole number of milliseconds), so the time that
    // has passed since that reading and the clock's digits below the millisecond are kept;
    // without an earlier reading it takes one first. False when the time service refused or
    // `utc` is not a valid date and time (the service is then not asked).
    bool SetSystemTime(const SystemTime& utc) override;
    SystemTime GetLocalTime() override;
    std::uint32_t GetTickCount() override;

    // The full-precision reading behind the last GetSystemTime. A setting made relative to it
    // keeps both the nanoseconds below the record's millisecond and the time that passed since.
    const timespec& lastReading() const { return m_lastReading; }

private:
    std::unique_ptr<TimeService> m_ownTimeService;
    TimeService& m_timeService;
    timespec m_lastReading{};
};

} // namespace horavell
