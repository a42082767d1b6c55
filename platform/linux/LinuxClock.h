#pragma once

#include "platform/linux/TimeService.h"
#include "ports/ClockPort.h"

#include <ctime>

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
    // Sets the clock through `timeService` (the system's, TimedatedClient, in the program),
    // which must outlive the port.
    explicit LinuxClock(TimeService& timeService);

    ClockReading GetSystemTime() override;
    // Asks the time service to move the clock by `utc` minus `reading.utc` (a whole number of
    // milliseconds), so the time that has passed since the reading and the clock's digits below
    // the millisecond are kept. Answered at once as not set when either record is not a valid
    // date and time (the service is then not asked).
    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override;
    SystemTime GetLocalTime() override;
    std::uint32_t GetTickCount() override;

private:
    TimeService& m_timeService;
};

} // namespace horavell
