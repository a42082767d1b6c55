#pragma once

#include "core/DateTime.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace horavell {

// One time check: the PC clock compared with a reference clock at a moment the user noted.
struct TimeCheck {
    std::int64_t pcMs = 0;   // the PC clock's local time then, ms since 30 December 1899
    std::int64_t trueMs = 0; // the true local time read off the reference, on the same scale
    // Every correction the program posted to the clock (positive: forwards) from the first
    // check of the list up to this one, in ms.
    double postedMs = 0.0;

    friend bool operator==(const TimeCheck&, const TimeCheck&) = default;
};

// The time checks noted so far, in the order noted, and the corrections the program has posted
// since the first of them (ms, positive: forwards), which the next check takes as its postedMs.
struct TimeCheckLog {
    std::vector<TimeCheck> checks;
    double postedMs = 0.0;

    friend bool operator==(const TimeCheckLog&, const TimeCheckLog&) = default;
};

// The checks' times lie within the calendar's range, 1 January of year 1 to 31 December 9999
// (ms on the scale of TimeCheck, the last one excluded).
inline constexpr std::int64_t FirstCheckMs = firstSerialDay * msPerDay;
inline constexpr std::int64_t EndCheckMs = (lastSerialDay + 1) * msPerDay;
// No sum of corrections can be larger than the calendar's whole span: a posted sum beyond it is
// not one the program made.
inline constexpr double MaxPostedMs = static_cast<double>(EndCheckMs - FirstCheckMs);

// Whether a check's values lie within those ranges (and its posted sum is a number): only such
// checks are read from the settings file, fitted or shown.
bool isValidCheck(const TimeCheck& check);

// The clock's own offset at a check: how far the PC clock was ahead of true time (negative:
// behind) less what the program had posted, in ms. A line through these offsets is the drift
// of the clock left to itself, whatever rate was in force between the checks.
double ownOffsetMs(const TimeCheck& check);

// The precision of one check: the two times are read to the second, so each offset is taken
// to be known within half a second.
inline constexpr double CheckReadingErrorMs = 500.0;

// Checks must span this much true time for a drift to be told.
inline constexpr std::int64_t FitMinimumSpanMs = 86'400'000;

struct DriftFit {
    double msPerDay = 0.0;      // the clock's own drift: positive gains, negative loses
    double standardError = 0.0; // of msPerDay, in ms a day
    double spanDays = 0.0;      // true time from the earliest check to the latest
    std::vector<bool> farOff;   // for each check, in the order given: far off the line
};

// The least-squares line through (true time, own offset) of the checks, with the standard error
// of its slope: from the scatter about the line, but never below what the reading precision of
// the checks allows (two checks give the line through both, with that error alone). A check is
// far off (a mistyped time) when, fitted without it, the others put it more than four standard
// deviations of a prediction away; the worst such check is marked and the test repeated on the
// rest while three checks at least remain. Nothing when there are fewer than two checks or they
// span less than FitMinimumSpanMs, and when one of them is not valid.
std::optional<DriftFit> fitDrift(const std::vector<TimeCheck>& checks);

// The rate (ms per interval) that corrects a clock whose own drift is `driftMsPerDay`:
// -driftMsPerDay x TweakInterval / 1440.
double DriftToTweak(double driftMsPerDay);

} // namespace horavell
