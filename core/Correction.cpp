#include "core/Correction.h"

#include "core/CheckedFloat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace horavell {

namespace {
constexpr double fullScaleTweak = 5000.0;      // ms per interval at the slider's Max
constexpr double usualSpeedThreshold = 0.0001; // ms per interval
constexpr double minutesPerDay = 1440.0;
constexpr double msPerMinute = 60'000.0;
constexpr int percentDecimals = 4;
constexpr int percentSignificantDigits = 5;

// The shortest decimal that reads back as `value` (value >= 0), as its digits and the power of
// ten of the first one: 0.00575 is {"575", -3}.
struct Decimal {
    std::string digits;
    int exponent;
};

Decimal shortestDecimal(double value) {
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    Decimal decimal{{}, 0};
    const char* p = text;
    for (; p != result.ptr && *p != 'e'; ++p) {
        if (*p != '.') {
            decimal.digits += *p;
        }
    }
    const char* exponent = p + 1;
    if (exponent != result.ptr && *exponent == '+') {
        ++exponent; // from_chars takes a minus sign only
    }
    std::from_chars(exponent, result.ptr, decimal.exponent);
    return decimal;
}

// Adds one to a string of decimal digits.
void increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}
} // namespace

std::int32_t TweakIntervalMs() {
    return roundToInt32(TweakInterval * 60.0 * 1000.0);
}

double TweakIntervalDays() {
    return (1.0 / minutesPerDay) * TweakInterval;
}

double PositionToTweak(std::int32_t Position, std::int32_t Max) {
    // Multiplying first keeps the product exact, so that a slider whose Max is the full-scale
    // rate gives back every position unchanged; dividing first would not (-4095 / 5000 x 5000).
    return checkedDivide(Position * fullScaleTweak, Max);
}

std::int32_t TweakToPosition(double Tweak, std::int32_t Max) {
    // Tweak x Max / 5000 is the rate's share of full scale in slider steps. Dividing by 5000
    // rather than multiplying by 0.0002 (which has no exact binary form) keeps exact halves such
    // as 62.5 exact, so that they round to the even neighbour. A product too large for a double
    // does not fit a position either: roundToInt32 rejects it as invalid.
    return roundToInt32(requireFinite(Tweak) * Max / fullScaleTweak);
}

double TweakToPercent(double Tweak) {
    // One division by the exact 12,000, so that the quotient is the double nearest to the true
    // percentage, which the percent text relies on.
    const double intervalMsPerPercent = TweakInterval * msPerMinute / 100.0;
    return checkedDivide(std::fabs(requireFinite(Tweak)), intervalMsPerPercent);
}

std::string TweakPercentText(double Tweak, char decimalSeparator) {
    // The quotient is rounded as the decimal it stands for, not as its binary neighbour, which
    // for 69 / 12,000 = 0.00575 lies just below the half. The shortest decimal that reads back
    // as the double is that decimal whenever the quotient has one of 17 digits or fewer.
    const Decimal decimal = shortestDecimal(TweakToPercent(Tweak));
    // The last digit kept is the fourth decimal, or the fifth significant digit when that lies
    // further left.
    const int lastKept =
        std::max(-percentDecimals, decimal.exponent - percentSignificantDigits + 1);
    const int keptCount = decimal.exponent - lastKept + 1; // may be 0 or less for tiny values
    std::string units; // the value in units of the last digit kept
    for (int i = 0; i < keptCount; ++i) {
        units += i < static_cast<int>(decimal.digits.size()) ? decimal.digits[i] : '0';
    }
    if (units.empty()) {
        units = "0";
    }
    if (keptCount >= 0 && keptCount < static_cast<int>(decimal.digits.size()) &&
        decimal.digits[keptCount] >= '5') {
        increment(units);
    }
    units.append(lastKept + percentDecimals, '0'); // now in units of the fourth decimal
    if (units.size() <= percentDecimals) {
        units.insert(0, percentDecimals + 1 - units.size(), '0');
    }
    units.insert(units.size() - percentDecimals, 1, decimalSeparator);
    return units;
}

TweakSpeed TweakDirection(double Tweak) {
    if (std::fabs(requireFinite(Tweak)) < usualSpeedThreshold) {
        return TweakSpeed::Usual;
    }
    return Tweak > 0 ? TweakSpeed::Faster : TweakSpeed::Slower;
}

double CalibrationToTweak(bool Loses, std::int32_t Drift, bool Seconds, std::int32_t Period,
                          bool Days) {
    double driftMs = Drift * 1000.0 * (Seconds ? 1.0 : 60.0);
    if (!Loses) {
        // A clock that gains time is slowed down.
        driftMs = -driftMs;
    }
    // Exact in 64 bits: 2,147,483,647 weeks is over 21 million million minutes, and as a double
    // it stays exact, being below 2^53.
    const std::int64_t periodMinutes = static_cast<std::int64_t>(Period) * 1440 * (Days ? 1 : 7);
    return checkedDivide(TweakInterval * driftMs, static_cast<double>(periodMinutes));
}

std::optional<CalibrationEntries> TweakToCalibration(double Tweak) {
    constexpr double ToleranceMsPerDay = 7.2; // a tenth of the slider's step of 72 ms a day
    constexpr std::int32_t LongestPeriodDays = 999;
    const double secondsPerDay = std::abs(Tweak) * (minutesPerDay / TweakInterval) / 1000.0;
    if (!(secondsPerDay * LongestPeriodDays < std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    CalibrationEntries entries{Tweak >= 0.0, 0, true, 1, true};
    double nearest = std::numeric_limits<double>::infinity();
    for (std::int32_t days = 1; days <= LongestPeriodDays; ++days) {
        const double seconds = std::round(secondsPerDay * days);
        const double offMsPerDay = std::abs(seconds / days - secondsPerDay) * 1000.0;
        if (offMsPerDay < nearest) {
            nearest = offMsPerDay;
            entries.Drift = static_cast<std::int32_t>(seconds);
            entries.Period = days;
        }
        if (offMsPerDay <= ToleranceMsPerDay)
            break;
    }
    return entries;
}

double CatchUpCount(DateTime Now, DateTime LastPostTime) {
    return checkedDivide(checkedSubtract(Now, LastPostTime), TweakIntervalDays());
}

double MsToDays(double ms) {
    return checkedDivide(ms, static_cast<double>(msPerDay));
}

} // namespace horavell
