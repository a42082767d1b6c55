#pragma once

#include <cstdint>

namespace horavell {

// The system's time service, the only way the Linux program changes the clock: the program
// never sets the clock itself and never needs to run as root.
class TimeService {
public:
    virtual ~TimeService() = default;

    // Moves the system clock (CLOCK_REALTIME, UTC) by `microseconds` from wherever it stands
    // when the service applies it; positive moves it forwards. The time that passes before the
    // service acts is kept, and so is the clock's fraction below the microsecond.
    // Returns false when the clock was not moved: the service is missing or did not answer in
    // time, the user was not authorised, automatic time synchronisation is on, or the service
    // refused the value. Blocks until the service has answered or given up.
    virtual bool setTimeRelative(std::int64_t microseconds) = 0;
};

} // namespace horavell
