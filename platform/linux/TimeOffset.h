#pragma once

#include "ports/SystemTime.h"

#include <cstdint>
#include <optional>

namespace horavell {

// Microseconds from 1 January 1970 00:00 UTC to `utc` (negative before it); wDayOfWeek is not
// looked at. Empty when a field lies outside its range (month 13, 30 February, hour 24,
// millisecond 1000) or the year is outside [1, 9999], the calendar of the program.
std::optional<std::int64_t> unixMicroseconds(const SystemTime& utc);

// How far the clock must move to go from `reading` to `requested`, in microseconds (positive:
// forwards). Both are whole milliseconds, so the result is a multiple of 1000. Empty when
// either is not a valid record.
std::optional<std::int64_t> offsetMicroseconds(const SystemTime& reading,
                                               const SystemTime& requested);

} // namespace horavell
