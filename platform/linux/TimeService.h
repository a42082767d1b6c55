#pragma once

#include "ports/ClockPort.h"

#include <cstdint>
#include <memory>

namespace horavell {

// The system's time service, the only way the Linux program changes the clock: the program
// never sets the clock itself and never needs to run as root.
class TimeService {
public:
    virtual ~TimeService() = default;

    // Asks the service to move the system clock (CLOCK_REALTIME, UTC) by `microseconds` from
    // wherever it stands when the service applies it; positive moves it forwards. The time that
    // passes before the service acts is kept, and so is the clock's fraction below the
    // microsecond. Returns at once; the answer comes through the setting (its movedMs is
    // `microseconds` / 1000 when the clock was moved). The clock was not moved when the service
    // is missing or did not answer in time, the user was not authorised, automatic time
    // synchronisation is on, or the service refused the value. Never null; the service must
    // outlive its settings.
    virtual std::unique_ptr<ClockSetting> setTimeRelative(std::int64_t microseconds) = 0;
};

} // namespace horavell
