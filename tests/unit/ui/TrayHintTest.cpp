// The tray icon's tip: the rate in force and the last posting, in the locale's numbers and time.
#include "ui/TrayHint.h"

#include <gtest/gtest.h>

namespace horavell {
namespace {

SystemTime at(int hour, int minute, int second) {
    SystemTime time;
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 5;
    time.wHour = static_cast<std::uint16_t>(hour);
    time.wMinute = static_cast<std::uint16_t>(minute);
    time.wSecond = static_cast<std::uint16_t>(second);
    return time;
}

TEST(TrayHint, TellsTheRateAndTheLastPostingWithinTheTipsLength) {
    LocaleSettings twelveHours;
    twelveHours.decimalSeparator = ',';
    twelveHours.twelveHourClock = true;
    twelveHours.amDesignator = "AM";
    twelveHours.pmDesignator = "PM";
    const struct {
        double rate;
        std::optional<LastPosting> last;
        LocaleSettings locale;
        const char* tip;
    } cases[] = {
        {0.0, std::nullopt, {}, "Horavell: 0 ms per 20 min"},
        {13.888889,
         LastPosting{true, 14.0, at(10, 20, 3), ClockTrouble::None},
         {},
         "Horavell: +13.89 ms per 20 min\nLast: +14 ms at 10:20:03"},
        {-4999.994, LastPosting{true, -4999.6, at(23, 59, 59), ClockTrouble::PasswordAsked},
         twelveHours, "Horavell: -4999,99 ms per 20 min\nLast: -5000 ms at 11:59:59 PM"},
        {-4999.99, LastPosting{false, 0.0, {}, ClockTrouble::AutomaticSync}, twelveHours,
         "Horavell: -4999,99 ms per 20 min\nLast failed: automatic sync on"},
        {100.0,
         LastPosting{false, 0.0, {}, ClockTrouble::None},
         {},
         "Horavell: +100 ms per 20 min\nLast failed: not set"},
    };
    for (const auto& c : cases) {
        const std::string tip = trayHint(c.rate, c.last, c.locale);
        EXPECT_EQ(tip, c.tip);
        EXPECT_LE(tip.size(), 63u) << tip;
    }
}

} // namespace
} // namespace horavell
