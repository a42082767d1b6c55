#pragma once

#include "ports/LocalePort.h"
#include "ports/SystemTime.h"

#include <string>

namespace horavell {

// The time of day of `time` in the locale's long time format: hour, separator, two-digit minutes,
// separator, two-digit seconds, and on a 12-hour clock a blank and the AM or PM designator
// ("9:05:07 AM", "09:05:07").
std::string LongTimeText(const SystemTime& time, const LocaleSettings& locale);
// The same with the tenth of the second after the seconds and the locale's decimal mark
// ("9:05:07.2 AM", "09:05:07,2").
std::string LongTimeTextInTenths(const SystemTime& time, const LocaleSettings& locale);

// The date of `time` as YYYY-MM-DD, the form a typed date takes too ("2024-03-05").
std::string isoDateText(const SystemTime& time);

} // namespace horavell
