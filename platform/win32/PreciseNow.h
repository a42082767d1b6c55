#pragma once

#include "platform/win32/ClockCorrection.h"

namespace horavell {

// The clock now, UTC, to the 100 nanoseconds: GetSystemTimePreciseAsFileTime where the system
// has it (Windows 8 and later), else GetSystemTimeAsFileTime, the reading of the last clock
// interrupt.
FileTime preciseNow();

} // namespace horavell
