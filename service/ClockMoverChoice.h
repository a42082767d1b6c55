#pragma once

#include "service/ClockRequests.h"

namespace horavell {

// What moves the clock in this executable: the system's clock in HoravellClock.exe, a recorder
// in the end-to-end build. Each executable links exactly one definition.
ClockMover& serviceClockMover();

} // namespace horavell
