#include "platform/win32/Win32Locale.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace horavell {
namespace {

struct LocaleCase {
    LocaleInfoTexts texts;
    LocaleSettings expected;
};

class Win32LocaleCases : public testing::TestWithParam<LocaleCase> {};

TEST_P(Win32LocaleCases, SettingsFromTheLocaleInfo) {
    EXPECT_EQ(localeSettingsFrom(GetParam().texts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32LocaleCases,
    testing::Values(
        // English (United States)
        LocaleCase{{".", "0", "0", ":", "AM", "PM"}, {'.', false, true, ":", "AM", "PM"}},
        // German
        LocaleCase{{",", "1", "1", ":", "", ""}, {',', true, false, ":", "am", "pm"}},
        // Finnish, with its dot between the hours and the minutes
        LocaleCase{{",", "0", "1", ".", "ap.", "ip."}, {',', false, false, ".", "ap.", "ip."}},
        // a separator of two characters, and nothing at all
        LocaleCase{{"<>", "1", "1", "", "", ""}, {'.', true, false, ":", "am", "pm"}},
        LocaleCase{{}, {'.', true, false, ":", "am", "pm"}}));

// The user's regional settings changed in the test's own Wine prefix, read back through
// GetLocaleInfoA, then restored.
TEST(Win32Locale, ReadsTheUsersDefaultLocale) {
    const LCTYPE items[] = {LOCALE_SDECIMAL, LOCALE_STIME, LOCALE_ITIME, LOCALE_S1159};
    const char* changed[] = {",", ".", "0", "vorm."};
    std::string saved[std::size(items)];
    for (std::size_t i = 0; i < std::size(items); ++i) {
        char buffer[64] = {};
        ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, items[i], buffer, sizeof buffer), 0);
        saved[i] = buffer;
        ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, items[i], changed[i]));
    }
    const LocaleSettings settings = Win32Locale().read();
    for (std::size_t i = 0; i < std::size(items); ++i)
        SetLocaleInfoA(LOCALE_USER_DEFAULT, items[i], saved[i].c_str());
    EXPECT_EQ(settings.decimalSeparator, ',');
    EXPECT_EQ(settings.timeSeparator, ".");
    EXPECT_TRUE(settings.twelveHourClock);
    EXPECT_EQ(settings.amDesignator, "vorm.");
}

} // namespace
} // namespace horavell
