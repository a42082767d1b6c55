#pragma once

#include "ports/SystemTime.h"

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

// How a Windows clock port turns the program's request into a setting of the live clock. The
// program asks for a correction of its last reading, so the clock moves by the difference of the
// two records from where it stands when it is set: the time that has passed since the reading,
// and the part of a millisecond that the reading dropped, are not lost. The clock takes whole
// milliseconds; what the rounding drops is added to the next setting, so that the roundings of a
// run of postings do not add up.
class RelativeClockSetting {
public:
    // The record the port's GetSystemTime has just returned.
    void noteReading(const SystemTime& reading) { m_lastReading = reading; }

    // The time to set the clock to for `requested`, the clock standing at `now` (a reading to the
    // 100 nanoseconds, taken just before the setting): `now` moved by `requested` minus the last
    // reading and by what the last setting dropped, rounded to the nearest millisecond (a half
    // upwards). Without an earlier reading, `requested` itself. Empty when a record is not a valid
    // date and time or the result lies outside the range of the record.
    std::optional<SystemTime> target(const SystemTime& requested, FileTime now);

    // The clock has been set to the last target.
    void settled() { m_carried = m_pending; }

private:
    std::optional<SystemTime> m_lastReading;
    std::int64_t m_carried = 0; // 100-ns units the last setting dropped, [-5000, 5000)
    std::int64_t m_pending = 0; // what the last target drops, once it is set
};

} // namespace horavell
