#pragma once

#include "core/DriftFit.h"
#include "ports/LocalePort.h"
#include "ports/SystemTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace horavell {

// The local date-time of a calendar record as ms since 30 December 1899, the scale of TimeCheck,
// and back.
std::int64_t checkMsOf(const SystemTime& local);
SystemTime recordOfCheckMs(std::int64_t ms);

// The true time the user typed over the PC time, as ms on the scale of TimeCheck: hours, minutes
// and seconds with the locale's time separator (or ":"), an AM or PM designator (any case) after
// an hour of 1 to 12, blanks around; optionally a date before it as YYYY-MM-DD. Without a date,
// the day is the one of the day before, of and after the PC's date (`pcMs`) that puts the time
// nearest to the PC's, so a check across midnight takes the true date. Raises EConvertError
// "'<text>' is not a valid time" for any other text.
std::int64_t parseTrueTime(std::string_view text, std::int64_t pcMs, const LocaleSettings& locale);

// One line of the list: the true date, the PC time to the tenth of a second, the true time (each
// in the locale's long time format; a time server's to the tenth too) and how far the PC was
// ahead, "+5.2 s" ("-3.0 s" when behind), marked "server" when a time server gave it (short, so
// that it shows in the list also with 12-hour times) and when far off. A check that is not valid
// (isValidCheck) shows as one to remove.
std::string checkLine(const TimeCheck& check, bool farOff, const LocaleSettings& locale);

// The result sentence under the list, for the fit of the checks (none: not two checks a day
// apart yet) and how many checks there are.
std::string resultSentence(const std::optional<DriftFit>& fit, std::size_t checks,
                           const LocaleSettings& locale);

// The scale of the drift's picture, for the label under it: the own offsets at its top and
// bottom edges and the true dates at its left and right.
std::string driftScaleText(double topOffsetMs, double bottomOffsetMs, std::int64_t firstMs,
                           std::int64_t lastMs, const LocaleSettings& locale);

// What the drift's picture shows, as a screen reader names it: the number of checks and the
// drift they give.
std::string driftPictureName(const std::optional<DriftFit>& fit, std::size_t checks,
                             const LocaleSettings& locale);

// What the daily check with a time server tells the user when the checks give a rate other than
// the one in force (both ms every 20 minutes; `error` that of the checks' rate).
std::string serverRateMessage(double rate, double error, double inForce,
                              const LocaleSettings& locale);

} // namespace horavell
