#pragma once

#include "platform/SystemTime.h"

#include <cstdint>
#include <optional>

namespace horavell {

// A moment as Windows counts it in a FILETIME: 100-nanosecond units since 1 January 1601,
// 00:00 UTC.
using FileTime = std::uint64_t;

inline constexpr FileTime fileTimeUnitsPerMs = 10'000;

// The calendar record of a FILETIME, truncated to the millisecond, with wDayOfWeek filled in.
// Empty beyond 31 December 30827, the last year the record holds.
std::optional<SystemTime> systemTimeFromFileTime(FileTime time);

// The FILETIME of a calendar record; wDayOfWeek is not looked at. Empty when a field lies outside
// its range (month 13, 30 February, hour 24, millisecond 1000) or the year is before 1601.
std::optional<FileTime> fileTimeFromSystemTime(const SystemTime& time);

// The time to set the clock to, when the program asks for `requested` after it read `reading`
// and the clock now stands at `now` (a reading to the 100 nanoseconds, taken just before the
// setting). The program's request is a correction of its reading, so the clock moves by the
// difference of the two records from where it stands now: the time that has passed since the
// reading, and the part of a millisecond that the reading dropped, are not lost. The result is
// rounded to the nearest millisecond (a half upwards), the finest the clock can be set to, so
// that repeated settings err on neither side. Empty when either record is not a valid date and
// time or the result lies outside the range of the record.
std::optional<SystemTime> correctedTime(const SystemTime& reading, const SystemTime& requested,
                                        FileTime now);

} // namespace horavell
