#include "ui/TrayHint.h"

#include "core/TimeText.h"
#include "settings/ValueText.h"

#include <cmath>

namespace horavell {

namespace {

// A number of milliseconds to `decimals` (0 or 2) at most, with its sign ("+13.89", "-5000",
// "0").
std::string signedMs(double ms, int decimals, char decimalSeparator) {
    const double scale = decimals == 0 ? 1.0 : 100.0;
    // Beyond a trillion the hundredths no longer matter, and the product could overflow.
    const double rounded = std::abs(ms) < 1e12 ? std::round(ms * scale) / scale : ms;
    if (rounded == 0.0)
        return "0";
    return (rounded > 0.0 ? "+" : "") + formatReal(rounded, decimalSeparator);
}

// A few words for why a posting failed, short enough for the tip.
const char* troubleWords(ClockTrouble trouble) {
    switch (trouble) {
    case ClockTrouble::AutomaticSync:
        return "automatic sync on";
    case ClockTrouble::PasswordAsked:
    case ClockTrouble::NotAuthorized:
        return "not authorised";
    case ClockTrouble::NoRight:
        return "no clock right";
    case ClockTrouble::NoAnswer:
        return "no answer";
    case ClockTrouble::NoService:
        return "no time service";
    case ClockTrouble::NoBus:
        return "no system bus";
    case ClockTrouble::Rejected:
        return "time rejected";
    case ClockTrouble::None:
        break;
    }
    return "not set";
}

} // namespace

std::string trayHint(double appliedTweak, const std::optional<LastPosting>& last,
                     const LocaleSettings& locale) {
    std::string hint =
        "Horavell: " + signedMs(appliedTweak, 2, locale.decimalSeparator) + " ms per 20 min";
    if (!last)
        return hint;
    if (last->made)
        return hint + "\nLast: " + signedMs(last->movedMs, 0, locale.decimalSeparator) + " ms at " +
               LongTimeText(last->localTime, locale);
    return hint + "\nLast failed: " + troubleWords(last->trouble);
}

} // namespace horavell
