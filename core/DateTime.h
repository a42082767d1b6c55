#pragma once

#include "ports/SystemTime.h"

#include <cstdint>
#include <limits>

namespace horavell {

// A date-time value: days since 30 December 1899 00:00, the time of day as the fraction
// (45356.3368894676 is 5 March 2024, 08:05:07.250). Whether it is UTC or local time is said by
// whoever holds it.
//
// Before 30 December 1899 the value is negative and, by the long-standing convention of this
// serial, the integer part is the day and the magnitude of the fraction is the time of day:
// -1.25 is 29 December 1899, 06:00, and -0.5 is 30 December 1899, 12:00, the same moment as 0.5.
//
// The values that the calendar record holds, and so the only ones converted, run from 1 January
// of year 1, 00:00:00.000 (-693593) to 31 December 9999, 23:59:59.999 (just below 2958466).
using DateTime = double;

// The proleptic Gregorian calendar over a count of days since 1 January 1970, after Howard
// Hinnant's algorithms: the year is shifted to start on 1 March so that the leap day is the last
// day of the year, and counted in eras of 400 years (146,097 days), which repeat exactly.
static_assert(std::numeric_limits<unsigned>::digits >= 18, "a day of the era needs 18 bits");
static_assert(std::numeric_limits<std::int64_t>::digits >= 20, "a day count needs 20 bits");

struct CivilDate {
    std::int64_t year;
    unsigned month; // [1, 12]
    unsigned day;   // [1, 31]

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) noexcept {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);  // [0, 399]
    const unsigned marchMonth = month > 2 ? month - 3 : month + 9;   // [0, 11]
    const unsigned dayOfYear = (153 * marchMonth + 2) / 5 + day - 1; // [0, 365]
    // [0, 146096]
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

constexpr CivilDate civilFromDays(std::int64_t days) noexcept {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097); // [0, 146096]
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365; // [0, 399]
    const unsigned startOfYear = 365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100;
    const unsigned dayOfYear = dayOfEra - startOfYear;                        // [0, 365]
    const unsigned marchMonth = (5 * dayOfYear + 2) / 153;                    // [0, 11], 0 is March
    const unsigned day = dayOfYear - (153 * marchMonth + 2) / 5 + 1;          // [1, 31]
    const unsigned month = marchMonth < 10 ? marchMonth + 3 : marchMonth - 9; // [1, 12]
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400;
    return {year + (month <= 2 ? 1 : 0), month, day};
}

// [0, 6], 0 is Sunday; 1 January 1970 was a Thursday.
constexpr unsigned weekdayFromDays(std::int64_t days) noexcept {
    return static_cast<unsigned>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

constexpr bool isLeapYear(std::int64_t year) noexcept {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr unsigned lastDayOfMonth(std::int64_t year, unsigned month) noexcept {
    constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// The day count of day 0 of the serial, 30 December 1899.
inline constexpr std::int64_t serialEpochDays = daysFromCivil(1899, 12, 30);
static_assert(serialEpochDays == -25569);

// The whole days of the first and the last date that the calendar record can hold.
inline constexpr std::int64_t firstSerialDay = daysFromCivil(1, 1, 1) - serialEpochDays;
inline constexpr std::int64_t lastSerialDay = daysFromCivil(9999, 12, 31) - serialEpochDays;
static_assert(firstSerialDay == -693593 && lastSerialDay == 2958465);

inline constexpr std::int64_t msPerDay = 86'400'000;

// Integer division that rounds towards minus infinity (`b` > 0): a count of ms or seconds from an
// epoch gives the day it falls on, also before the epoch.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) noexcept {
    return a / b - (a % b < 0 ? 1 : 0);
}

// Whether a calendar record names a moment: every field within its range (the day within its
// month) and the year within [firstYear, lastYear]; wDayOfWeek is not looked at.
constexpr bool isValidRecord(const SystemTime& t, unsigned firstYear, unsigned lastYear) noexcept {
    return t.wYear >= firstYear && t.wYear <= lastYear && t.wMonth >= 1 && t.wMonth <= 12 &&
           t.wDay >= 1 && t.wDay <= lastDayOfMonth(t.wYear, t.wMonth) && t.wHour <= 23 &&
           t.wMinute <= 59 && t.wSecond <= 59 && t.wMilliseconds <= 999;
}

// The milliseconds from 1 January 1970, 00:00 to the moment a valid record names (negative
// before it).
constexpr std::int64_t msSinceUnixEpoch(const SystemTime& t) noexcept {
    const std::int64_t msOfDay =
        ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds; // [0, 86'399'999]
    return daysFromCivil(t.wYear, t.wMonth, t.wDay) * msPerDay + msOfDay;
}

// The calendar record of the day `days` after 1 January 1970 (negative: before it), at `msOfDay`
// milliseconds after its midnight, [0, msPerDay); wDayOfWeek is filled in. The year is taken to
// fit the record's 16 bits.
SystemTime systemTimeFromDays(std::int64_t days, std::int64_t msOfDay);

// The calendar record's date and time as a date-time value; wDayOfWeek is not looked at.
// Raises EInvalidOp when a field lies outside its range (month 13, 30 February,
// hour 24, millisecond 1000) or the year is outside [1, 9999].
DateTime systemTimeToDateTime(const SystemTime& time);

// The calendar fields of a date-time value, the time of day rounded to the nearest millisecond
// (an exact half to the even neighbour), with the carry into the date that the rounding makes;
// wDayOfWeek is filled in. Raises EInvalidOp for a value that is not finite or lies outside
// 1 January of year 1 to 31 December 9999.
SystemTime dateTimeToSystemTime(DateTime value);

// `value` moved by `days` (negative: backwards) along the time line. From day 0 on this is plain
// addition; before it, where the fraction counts away from zero, plain addition would move the
// time of day the wrong way, so the sum is taken on a continuous count of days instead. Raises
// EInvalidOp when either is not finite or the result lies outside the calendar's range.
DateTime addDays(DateTime value, double days);

} // namespace horavell
