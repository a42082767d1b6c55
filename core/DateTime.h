#pragma once

#include "platform/SystemTime.h"

namespace horavell {

// A date-time value: days since 30 December 1899 00:00, the time of day as the fraction
// (45356.3368894676 is 5 March 2024, 08:05:07.250). Whether it is UTC or local time is said by
// whoever holds it.
using DateTime = double;

// The calendar record's date and time as a date-time value; wDayOfWeek is not looked at.
// Raises EInvalidOp when a field lies outside its range (month 13, 30 February,
// hour 24, millisecond 1000) or the year is outside [1, 9999].
DateTime systemTimeToDateTime(const SystemTime& time);

// The calendar fields of a date-time value, the time of day rounded to the nearest millisecond
// (an exact half to the even neighbour), with the carry into the date that the rounding makes;
// wDayOfWeek is filled in. Raises EInvalidOp for a value that is not finite or lies outside
// 1 January of year 1 to 31 December 9999.
SystemTime dateTimeToSystemTime(DateTime value);

} // namespace horavell
