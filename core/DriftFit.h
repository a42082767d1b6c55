#pragma once

#include "core/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace horavell {

// The precision of one check: the two times are read to the second, so each offset is taken
// to be known within half a second.
inline constexpr double CheckReadingErrorMs = 500.0;

// One time check: the PC clock compared with a reference clock at a moment the user noted.
struct TimeCheck {
    std::int64_t pcMs = 0;   // the PC clock's local time then, ms since 30 December 1899
    std::int64_t trueMs = 0; // the true local time read off the reference, on the same scale
    // Every correction the program posted to the clock (positive: forwards) from the first
    // check of the list up to this one, in ms.
    double postedMs = 0.0;
    // The time the PC was off or asleep from the first check of the list up to this one, in ms:
    // the clock was kept by the hardware clock then, which drifts at a rate of its own.
    double offMs = 0.0;
    // How well the offset is known, in ms: a check typed in the dialog is read to the second; a
    // time server's is known to half the round trip and the server's own distance from its
    // reference.
    double errorMs = CheckReadingErrorMs;
    // The time server that gave the check; empty for a check read off a clock by the user.
    std::string server = {};

    friend bool operator==(const TimeCheck&, const TimeCheck&) = default;
};

// The time checks noted so far, in the order noted, and the corrections the program has posted
// since the first of them (ms, positive: forwards), which the next check takes as its postedMs.
struct TimeCheckLog {
    std::vector<TimeCheck> checks;
    double postedMs = 0.0;
    double offMs = 0.0; // the time off since the first check, which the next check takes
    // What the postings have given the time off since the first check (ms): at the rate in
    // force until the checks measure the rate while off, then the whole time off at that rate.
    double offPostedMs = 0.0;
    // The time server the user asks (empty: the first the system is configured with), and
    // whether the program checks with it once a day by itself.
    std::string server = {};
    bool dailyServerCheck = false;

    friend bool operator==(const TimeCheckLog&, const TimeCheckLog&) = default;
};

// The checks' times lie within the calendar's range, 1 January of year 1 to 31 December 9999
// (ms on the scale of TimeCheck, the last one excluded).
inline constexpr std::int64_t FirstCheckMs = firstSerialDay * msPerDay;
inline constexpr std::int64_t EndCheckMs = (lastSerialDay + 1) * msPerDay;
// No sum of corrections can be larger than the calendar's whole span: a posted sum beyond it is
// not one the program made.
inline constexpr double MaxPostedMs = static_cast<double>(EndCheckMs - FirstCheckMs);

// Whether a check's values lie within those ranges (and its posted sum is a number, its time off
// one from zero to that span, its precision above zero): only such checks are read from the
// settings file, fitted or shown.
bool isValidCheck(const TimeCheck& check);

// Adds a check taken now: the PC's local time `pcMs` against the true `trueMs`, known to within
// `errorMs`, from `server` (none: read by the user), with the log's sums of posted corrections
// and time off (both start again from 0 at the first check).
void noteTimeCheck(TimeCheckLog& log, std::int64_t pcMs, std::int64_t trueMs,
                   double errorMs = CheckReadingErrorMs, std::string server = {});

// The clock's own offset at a check: how far the PC clock was ahead of true time (negative:
// behind) less what the program had posted, in ms. A line through these offsets is the drift
// of the clock left to itself, whatever rate was in force between the checks.
double ownOffsetMs(const TimeCheck& check);

// Checks must span this much true time for a drift to be told.
inline constexpr std::int64_t FitMinimumSpanMs = 86'400'000;

// A drift and its standard error, in ms a day: positive gains, negative loses.
struct Drift {
    double msPerDay = 0.0;
    double standardError = 0.0;

    friend bool operator==(const Drift&, const Drift&) = default;
};

// The time off between the checks must vary by this much for its drift to be told apart.
inline constexpr double FitMinimumOffSpreadMs = 3'600'000.0;
// The drift while off counts as measured, and its rate is put in force for the time off, when it
// is known to within this (ms a day): a night of eight hours is then corrected to within 83 ms,
// where a night left uncorrected is 333 ms off on a clock that loses a second a day.
inline constexpr double OffDriftMeasuredErrorMs = 250.0;

struct DriftFit {
    double msPerDay = 0.0;      // the clock's own drift: positive gains, negative loses
    double standardError = 0.0; // of msPerDay, in ms a day
    double spanDays = 0.0;      // true time from the earliest check to the latest
    std::vector<bool> farOff;   // for each check, in the order given: far off the line
    // When the checks span time off that varies between them: the drift while off, and msPerDay
    // is then the drift while running.
    std::optional<Drift> off;
    // For each check, in the order given: the fit's own offset at it, where its line runs.
    std::vector<double> fittedMs = {};
};

// The least-squares fit of the checks' own offsets against true time, each check weighed by the
// inverse square of its errorMs (a time server's check outweighs many read by hand), with the
// standard errors of its rates: from the checks' errors, grown by how much wider they scatter
// about the fit than those say (two checks give the line through both, with their errors
// alone). When the checks' time off varies by FitMinimumOffSpreadMs or more and the
// checks tell the two apart, the offsets are fitted against the time running and the time off,
// each with its rate. A check is far off (a mistyped time) when, fitted without it, the others
// put it more than four standard deviations of a prediction away; the worst such check is
// marked and the test repeated on the rest while three checks at least remain. Nothing when
// there are fewer than two checks or they span less than FitMinimumSpanMs, and when one of them
// is not valid.
std::optional<DriftFit> fitDrift(const std::vector<TimeCheck>& checks);

// The rate (ms per interval) that corrects the drift the checks give (while running, where they
// tell it from the drift while off): empty while they give none.
std::optional<double> measuredTweak(const std::vector<TimeCheck>& checks);

// The rate (ms per interval) for the time off that the checks have measured: empty unless they
// give a drift while off known to within OffDriftMeasuredErrorMs.
std::optional<double> measuredOffTweak(const std::vector<TimeCheck>& checks);

// The rate (ms per interval) that corrects a clock whose own drift is `driftMsPerDay`:
// -driftMsPerDay x TweakInterval / 1440.
double DriftToTweak(double driftMsPerDay);

} // namespace horavell
