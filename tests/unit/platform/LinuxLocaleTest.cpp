#include "platform/linux/LinuxLocale.h"

#include <clocale>

#include <gtest/gtest.h>

namespace horavell {
namespace {

struct Expected {
    bool twelveHour;
    bool leadingZero;
    const char* separator;
};

TEST(LocaleSettingsFrom, TimeFormatsMapToTheFourSettings) {
    struct Case {
        const char* format;
        const char* amPmFormat;
        Expected expected;
    };
    const Case cases[] = {
        {"%H:%M:%S", "", {false, true, ":"}},
        {"%T", "", {false, true, ":"}},
        {"%r", "%I:%M:%S %p", {true, true, ":"}},
        {"%r", "", {true, true, ":"}},
        {"%l:%M:%S %p", "", {true, false, ":"}},
        {"%p %I:%M:%S", "", {true, true, ":"}},
        {"%-I.%M.%S %p", "", {true, false, "."}},
        {"%k.%M.%S", "", {false, false, "."}},
        {"%0k h %M h %S", "", {false, true, " h "}},
        {"%_H:%M:%S", "", {false, false, ":"}},
        {"%OH:%OM:%OS", "", {false, true, ":"}},
        {"%H時%M分%S秒", "", {false, true, ":"}},
        {"%H.%M", "", {false, true, ":"}},
        {"%H%M%S", "", {false, true, ":"}},
        {"%%H %H-%M-%S", "", {false, true, "-"}},
        {"%r", "%r", {true, true, ":"}},
        {"", "", {false, true, ":"}},
        {"%X", "", {false, true, ":"}},
        {"%", "", {false, true, ":"}},
    };
    for (const auto& c : cases) {
        const LocaleSettings settings = localeSettingsFrom({".", c.format, c.amPmFormat, "", ""});
        EXPECT_EQ(settings.twelveHourClock, c.expected.twelveHour) << c.format;
        EXPECT_EQ(settings.leadingZeroHours, c.expected.leadingZero) << c.format;
        EXPECT_EQ(settings.timeSeparator, c.expected.separator) << c.format;
    }
}

TEST(LocaleSettingsFrom, SeparatorAndDesignatorsFallBackToTheDefaults) {
    struct Case {
        const char* radix;
        const char* am;
        const char* pm;
        char decimal;
        const char* amDesignator;
        const char* pmDesignator;
    };
    const Case cases[] = {
        {".", "AM", "PM", '.', "AM", "PM"},
        {",", "vorm.", "nachm.", ',', "vorm.", "nachm."},
        {"", "", "", '.', "am", "pm"},
        {"\xd9\xab", "\xd8\xb5", "\xd9\x85", '.', "\xd8\xb5", "\xd9\x85"}, // Arabic, two bytes
    };
    for (const auto& c : cases) {
        const LocaleSettings settings = localeSettingsFrom({c.radix, "%r", "", c.am, c.pm});
        EXPECT_EQ(settings.decimalSeparator, c.decimal) << c.radix;
        EXPECT_EQ(settings.amDesignator, c.amDesignator);
        EXPECT_EQ(settings.pmDesignator, c.pmDesignator);
    }
}

TEST(LinuxLocale, TheCLocaleReadsAsA24HourClockWithPoint) {
    const std::string old = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    LocaleSettings expected;
    expected.amDesignator = "AM";
    expected.pmDesignator = "PM";
    EXPECT_EQ(LinuxLocale().read(), expected);
    std::setlocale(LC_ALL, old.c_str());
}

} // namespace
} // namespace horavell
