#pragma once

#include "core/DateTime.h"
#include "ports/ClockPort.h"

namespace horavell {

// The current local date-time, from one GetLocalTime reading: the "now" of the caption clock, of
// the first tick's catch-up and of the record of each posting.
DateTime LocalNow(ClockPort& clock);

} // namespace horavell
