#pragma once

#include "ports/SystemTime.h"

#include <cstdint>

namespace horavell {

// The system clock and the tick counter, as the correction tick sees them. The program never
// touches the clock in any other way; tests hand it a fake.
//
// The readings do not fail on Windows. A port whose system call can fail raises Error with the
// message that the error box shows ("Unable to read the system clock"); nothing is set then.
class ClockPort {
public:
    virtual ~ClockPort() = default;

    // The system clock now, in UTC, truncated to the millisecond.
    virtual SystemTime GetSystemTime() = 0;

    // Sets the system clock to `utc`; wDayOfWeek is not looked at. Returns false when the clock
    // was not set (no right to set it, the time service refused, a value the system rejects).
    // A port may apply the change relative to its last reading, so that the time that passed
    // between GetSystemTime and this call is not lost (see the platform implementations).
    virtual bool SetSystemTime(const SystemTime& utc) = 0;

    // The local date and time now, in the system's time zone, truncated to the millisecond.
    virtual SystemTime GetLocalTime() = 0;

    // Milliseconds since the system started, counting time spent suspended; unaffected by
    // setting the clock; wraps from 4,294,967,295 to 0 (about every 49.7 days). Differences
    // between two counts are taken modulo 2^32.
    virtual std::uint32_t GetTickCount() = 0;
};

} // namespace horavell
