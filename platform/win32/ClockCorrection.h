#pragma once

#include "core/ClockServiceMessages.h"
#include "ports/SystemTime.h"

#include <cstdint>
#include <functional>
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

// Where a Windows clock port sets the live clock for a setting, and how far that moves it.
struct ClockTarget {
    SystemTime time;         // what SetSystemTime is given, with wDayOfWeek filled in
    std::int64_t movedUnits; // the clock's move from `now` to `time`, in 100-ns units
};

// The setting of `requested`, worked out from `reading`, on a clock that stands at `now` (a
// reading to the 100 nanoseconds, taken just before the setting): `now` moved by `requested`
// minus `reading`, rounded to the nearest millisecond (a half upwards), since the clock takes
// whole milliseconds. The time that has passed since the reading, and the part of a millisecond
// that the reading dropped, are kept; what the rounding drops or adds is in movedUnits, for the
// caller to carry into the next setting. Empty when a record is not a valid date and time or
// the result lies outside the range of the record.
std::optional<ClockTarget> clockTarget(const SystemTime& reading, const SystemTime& requested,
                                       FileTime now);

// The setting that moves a clock standing at `now` by `moveUnits` (100-ns units, positive
// forwards), rounded to the nearest millisecond (a half upwards). Empty when the result lies
// outside the range of the record.
std::optional<ClockTarget> movedClockTarget(FileTime now, std::int64_t moveUnits);

// The one road by which Horavell and its clock service move the clock: `now` is a fresh precise
// reading, `set` sets the clock to a record (true when it did; false with `error` filled in).
// The move is `ms` from `now`, rounded to the millisecond.
using ClockSetter = std::function<bool(const SystemTime& utc, std::uint32_t& error)>;
ClockMoveResult applyClockMove(FileTime now, std::int64_t ms, const ClockSetter& set);

} // namespace horavell
