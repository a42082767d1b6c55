#pragma once

#include "core/DateTime.h"
#include "core/DriftFit.h"

#include <cstdint>
#include <optional>
#include <string>

namespace horavell {

// A rate is a number of milliseconds added to the system clock once per posting interval of
// 20 minutes: positive makes the clock run faster, negative slower. These operations are the only
// places where rates, slider positions, percentages, calibration entries, intervals and day
// fractions are converted into one another. None returns an infinity or a NaN: they raise
// EZeroDivide, EInvalidOp or EOverflow instead, and an argument that is itself a NaN or an
// infinity is an EInvalidOp.

inline constexpr double TweakInterval = 20.0; // minutes

// TweakInterval in milliseconds: 1,200,000.
std::int32_t TweakIntervalMs();
// TweakInterval in days: 1/72.
double TweakIntervalDays();

// The rate at slider position `Position` of a slider whose maximum is `Max`: Position / Max x 5000.
// With Max 5000 every position gives itself. Max 0 raises EZeroDivide (EInvalidOp at position 0).
double PositionToTweak(std::int32_t Position, std::int32_t Max);

// The slider position for rate `Tweak`: 0.0002 x Tweak x Max, rounded half to even (62.5 gives 62,
// 187.5 gives 188). Not limited to the slider's range (the slider clamps); EInvalidOp when it does
// not fit 32 bits.
std::int32_t TweakToPosition(double Tweak, std::int32_t Max);

// |Tweak| as a percentage of the posting interval: |Tweak| / 12,000.
double TweakToPercent(double Tweak);

// TweakToPercent in fixed notation with four decimals, rounded half up in decimal (69 gives
// "0.0058"), with `decimalSeparator` as the decimal mark. At most five significant digits are
// kept, which only rates beyond the slider's range reach: 148148.1 gives "12.3460".
std::string TweakPercentText(double Tweak, char decimalSeparator);

enum class TweakSpeed { Usual, Faster, Slower };
// Usual below 0.0001 ms per interval in magnitude, else by the sign.
TweakSpeed TweakDirection(double Tweak);

// The rate that corrects a clock which loses (or gains) `Drift` seconds (or minutes) every
// `Period` days (or weeks). A period of 0 raises EZeroDivide, or EInvalidOp when the drift is 0
// as well.
double CalibrationToTweak(bool Loses, std::int32_t Drift, bool Seconds, std::int32_t Period,
                          bool Days);

// A drift as the calibration dialog's entries say it: loses or gains so many seconds (or
// minutes) every so many days (or weeks).
struct CalibrationEntries {
    bool Loses = true;
    std::int32_t Drift = 0;
    bool Seconds = true;
    std::int32_t Period = 1;
    bool Days = true;
    friend bool operator==(const CalibrationEntries&, const CalibrationEntries&) = default;
};

// The drift that `Tweak` corrects, as whole seconds every so many days (1 to 999): the shortest
// period whose seconds give the rate to within 7.2 ms a day (0.1 ms every 20 minutes, a tenth of
// the slider's step), else the period that comes nearest. A rate of 0 loses 0 seconds every day.
// Empty when the seconds do not fit 32 bits, or for a NaN or an infinity.
std::optional<CalibrationEntries> TweakToCalibration(double Tweak);

// The posting intervals from LastPostTime to Now, not rounded; negative when Now is earlier.
double CatchUpCount(DateTime Now, DateTime LastPostTime);

// Milliseconds as days (86,400,000 to the day).
double MsToDays(double ms);

// The one record of how the clock is to be corrected, owned by the main window for the whole run.
struct CorrectionState {
    double AppliedTweak = 0.0; // rate in force, ms per interval
    double SliderTweak = 0.0;  // rate the slider shows, ms per interval
    bool CalibLoses = true;
    std::int32_t CalibDrift = 0;
    bool CalibSeconds = true;
    std::int32_t CalibPeriod = 1;
    bool CalibDays = true;
    bool FirstTick = true;          // the first tick of this run has not finished
    DateTime LastPostTime = 0.0;    // local; as the settings held it at start-up
    std::uint32_t LastPostTick = 0; // tick count at the last posting, made or failed
    // The drift is made up to this tick count: the last posting that moved the clock, the
    // start's own reckoning, or a sleep's end. The next posting adds the rate for the tick count
    // since, however late the timer comes and however many postings failed meanwhile.
    std::uint32_t CoveredTick = 0;
    // What the next posting owes besides the rate since CoveredTick, in ms: the start's catch-up
    // for the time before it, and each sleep's at the rate while off. Made up by the next posting
    // that moves the clock, or dropped when the user skips it.
    double OwedMs = 0.0;
    // The owed catch-up comes from a "Last date/time" that is no posting of this program's: later
    // than now by more than an interval, or before its first release. The posting asks first.
    bool OwedFromStrangeDate = false;
    DateTime LastSetTime = 0.0;     // local: the last posting that moved the clock (or skipped one)
    std::uint32_t LastSeenTick = 0; // tick count at the last tick, which shows a sleep's gap
    bool StartReckoned = false;     // the first tick has reckoned the time before the start
    // What the postings of this run asked for beyond what the clock took, in ms: the fraction
    // of a millisecond each posting's rounding left over, and what the system's own rounding of
    // a setting dropped (on Windows); within about a millisecond. The next posting adds it, so a
    // fractional rate is not rounded the same way every 20 minutes. The only carry there is.
    double CarriedMs = 0.0;
    // A posting has asked for the clock to be set and waits for the system's answer; the ticks
    // meanwhile only show the clock.
    bool PostingPending = false;
    TimeCheckLog TimeChecks;   // the user's time checks; each posting adds its move to postedMs
    std::string CaptionSuffix; // " " once the first display is over
    std::string ProgramDir;    // ends in a directory separator
};

} // namespace horavell
