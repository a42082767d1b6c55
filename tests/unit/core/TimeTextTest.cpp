/*
 * Checks LongTimeText against a table of times and locale settings. clock24 and clock12 build the
 * settings, the second on top of the first, so a row names only what it varies: the clock, the
 * leading zero, the separator or the AM and PM texts.
 */
#include "core/TimeText.h"

#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

namespace horavell {
namespace {

LocaleSettings clock24(bool leadingZero, std::string separator = ":") {
    LocaleSettings locale;
    locale.twelveHourClock = false;
    locale.leadingZeroHours = leadingZero;
    locale.timeSeparator = std::move(separator);
    return locale;
}

LocaleSettings clock12(bool leadingZero, std::string am = "AM", std::string pm = "PM") {
    LocaleSettings locale = clock24(leadingZero);
    locale.twelveHourClock = true;
    locale.amDesignator = std::move(am);
    locale.pmDesignator = std::move(pm);
    return locale;
}

TEST(LongTimeText, FollowsTheFourLocaleSettings) {
    struct Case {
        int hour, minute, second;
        LocaleSettings locale;
        const char* text;
    };
    // On the twelve-hour clock hours 0 and 12 both show as 12, and 13 shows as 1. The leading zero
    // setting touches the hour alone; minutes and seconds keep two digits.
    const Case cases[] = {
        {9, 5, 7, clock12(false), "9:05:07 AM"},
        {9, 5, 7, clock24(true), "09:05:07"},
        {9, 5, 7, clock24(false), "9:05:07"},
        {9, 5, 7, clock12(true), "09:05:07 AM"},
        {0, 0, 0, clock24(false), "0:00:00"},
        {0, 0, 0, clock12(false), "12:00:00 AM"},
        {11, 59, 59, clock12(false), "11:59:59 AM"},
        {12, 0, 0, clock12(false), "12:00:00 PM"},
        {13, 4, 0, clock12(false), "1:04:00 PM"},
        {23, 59, 59, clock12(true, "vorm.", "nachm."), "11:59:59 nachm."},
        {23, 59, 59, clock24(false), "23:59:59"},
        {8, 30, 0, clock24(true, "."), "08.30.00"},
        {8, 30, 0, clock24(false, " h "), "8 h 30 h 00"},
    };
    for (const auto& c : cases) {
        // Each time carries 999 ms, which must be dropped: rounding would turn 23:59:59 into
        // midnight.
        EXPECT_EQ(
            LongTimeText(test::makeTime(2024, 3, 5, c.hour, c.minute, c.second, 999), c.locale),
            c.text);
    }
}

} // namespace
} // namespace horavell
