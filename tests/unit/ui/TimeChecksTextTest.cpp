#include "ui/TimeChecksText.h"

#include "core/Errors.h"
#include "core/TimeText.h"
#include "tests/support/FakeClock.h"

#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace horavell::test {
namespace {

std::int64_t at(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    return checkMsOf(makeTime(year, month, day, hour, minute, second, ms));
}

LocaleSettings twelveHour() {
    LocaleSettings locale;
    locale.twelveHourClock = true;
    locale.leadingZeroHours = false;
    locale.amDesignator = "AM";
    locale.pmDesignator = "PM";
    return locale;
}

TEST(TimeChecksText, CheckTimesCountFromTheSerialsDayZero) {
    EXPECT_EQ(checkMsOf(makeTime(1899, 12, 30)), 0);
    EXPECT_EQ(checkMsOf(makeTime(1900, 1, 1, 0, 0, 1, 5)), 2 * 86'400'000 + 1005);
    const SystemTime back = recordOfCheckMs(at(2026, 3, 5, 23, 59, 58, 250));
    EXPECT_EQ((std::vector<int>{back.wYear, back.wMonth, back.wDay, back.wHour, back.wMinute,
                                back.wSecond, back.wMilliseconds}),
              (std::vector<int>{2026, 3, 5, 23, 59, 58, 250}));
}

struct TypedTime {
    std::string text;
    std::int64_t pcMs;
    LocaleSettings locale;
    std::optional<std::int64_t> trueMs; // none: not a valid time
};

TEST(TimeChecksText, ReadsTheTypedTrueTime) {
    const std::int64_t pc = at(2026, 3, 5, 10, 0, 1, 400);
    LocaleSettings dots;
    dots.timeSeparator = ".";
    const TypedTime cases[] = {
        {"10:00:05", pc, {}, at(2026, 3, 5, 10, 0, 5)},
        {"  9:59:58 ", pc, {}, at(2026, 3, 5, 9, 59, 58)},
        {"10.00.05", pc, dots, at(2026, 3, 5, 10, 0, 5)},
        {"10:00:05", pc, dots, at(2026, 3, 5, 10, 0, 5)},
        {"10:0:5", pc, {}, at(2026, 3, 5, 10, 0, 5)},
        {"10:00:05 AM", pc, twelveHour(), at(2026, 3, 5, 10, 0, 5)},
        {"10:00:05 am", pc, twelveHour(), at(2026, 3, 5, 10, 0, 5)},
        {"12:00:00 PM", at(2026, 3, 5, 12, 0, 1), twelveHour(), at(2026, 3, 5, 12, 0, 0)},
        {"12:00:03 AM", at(2026, 3, 5, 0, 0, 1), twelveHour(), at(2026, 3, 5, 0, 0, 3)},
        // Across midnight the day is the one nearest the PC's time.
        {"00:00:01", at(2026, 3, 5, 23, 59, 58), {}, at(2026, 3, 6, 0, 0, 1)},
        {"23:59:59", at(2026, 3, 6, 0, 0, 2), {}, at(2026, 3, 5, 23, 59, 59)},
        {"23:59:59", at(2026, 1, 1, 0, 0, 2), {}, at(2025, 12, 31, 23, 59, 59)},
        // A date given is taken as it is.
        {"2026-03-04 10:00:05", pc, {}, at(2026, 3, 4, 10, 0, 5)},
        {"2024-2-29 1:02:03 PM", pc, twelveHour(), at(2024, 2, 29, 13, 2, 3)},
        {"10:60:00", pc, {}, {}},
        {"24:00:00", pc, {}, {}},
        {"13:00:00 PM", pc, twelveHour(), {}},
        {"0:00:00 AM", pc, twelveHour(), {}},
        {"10:00", pc, {}, {}},
        {"10:00:05x", pc, {}, {}},
        {"10:00:05.5", pc, {}, {}},
        {"", pc, {}, {}},
        {"noon", pc, {}, {}},
        {"2026-02-30 10:00:00", pc, {}, {}},
        {"2026-03-05", pc, {}, {}},
        {"2026-03-05T10:00:00", pc, {}, {}},
    };
    for (const TypedTime& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        if (c.trueMs) {
            EXPECT_EQ(parseTrueTime(c.text, c.pcMs, c.locale), *c.trueMs);
        } else {
            try {
                parseTrueTime(c.text, c.pcMs, c.locale);
                ADD_FAILURE() << "read as a time";
            } catch (const EConvertError& error) {
                // The message gives an example in the locale's own form.
                const std::string example = LongTimeText({2026, 1, 0, 1, 14, 5, 30, 0}, c.locale);
                EXPECT_EQ(error.what(), "'" + c.text + "' is not a valid time; type it as " +
                                            example + " or 2026-01-01 " + example);
            }
        }
    }
}

TEST(TimeChecksText, ALineShowsTheTrueDateBothTimesAndTheDifference) {
    LocaleSettings comma;
    comma.decimalSeparator = ',';
    EXPECT_EQ(checkLine({at(2026, 3, 5, 23, 59, 58, 250), at(2026, 3, 6, 0, 0, 1), 0.0}, false, {}),
              "2026-03-06   23:59:58.2   00:00:01   -2.8 s");
    EXPECT_EQ(
        checkLine({at(2026, 3, 5, 9, 5, 12, 40), at(2026, 3, 5, 9, 5, 7), 0.0}, true, twelveHour()),
        "2026-03-05   9:05:12.0 AM   9:05:07 AM   +5.0 s   far off the line: mistyped?");
    EXPECT_EQ(checkLine({at(2026, 3, 5, 10, 0, 0), at(2026, 3, 5, 10, 0, 0), 0.0}, false, comma),
              "2026-03-05   10:00:00,0   10:00:00   +0,0 s");
    EXPECT_EQ(checkLine({at(2026, 3, 5, 10, 0, 0, 260), at(2026, 3, 5, 10, 0, 0), 0.0, 0.0, 20.0,
                         "ntp.example.org"},
                        true, {}),
              "2026-03-05   10:00:00.2   10:00:00.0   +0.2 s   server   far off the line: "
              "mistyped?");
    EXPECT_EQ(checkLine({std::numeric_limits<std::int64_t>::max(),
                         std::numeric_limits<std::int64_t>::min(), 0.0},
                        false, {}),
              "a check outside the calendar: remove it");
}

TEST(TimeChecksText, TheScaleGivesThePicturesOffsetsAndDates) {
    LocaleSettings comma;
    comma.decimalSeparator = ',';
    EXPECT_EQ(
        driftScaleText(0.0, -2700.0, at(2026, 12, 15, 7, 21, 59), at(2026, 12, 21, 7, 22, 4), {}),
        "Own offset: top +0.00 s, bottom -2.70 s; 2026-12-15 to 2026-12-21");
    EXPECT_EQ(
        driftScaleText(1250.0, 500.0, at(2026, 3, 5, 0, 0, 0), at(2026, 3, 6, 0, 0, 0), comma),
        "Own offset: top +1,25 s, bottom +0,50 s; 2026-03-05 to 2026-03-06");
}

TEST(TimeChecksText, TheResultTellsTheDriftItsErrorTheRateAndWhetherTheChecksAreEnough) {
    LocaleSettings comma;
    comma.decimalSeparator = ',';
    const std::string notEnough = " Not enough checks yet: note more on later days, until the "
                                  "rate is known to within a step of the slider.";
    const std::string enough = " Enough checks: the rate is known to within a step of the slider.";
    EXPECT_EQ(
        resultSentence(DriftFit{-830.0, 100.0, 9.2, {false, false, false}, std::nullopt}, 3, {}),
        "Without correction your computer's clock loses 0.83 s a day (+/- 0.10 s a day, 3 "
        "checks over 9 days). The rate that corrects it: 11.528 ms every 20 minutes." +
            notEnough);
    // 72 ms a day is a step of the slider.
    EXPECT_EQ(
        resultSentence(DriftFit{-830.0, 72.0, 9.2, {false, false, false}, std::nullopt}, 3, {}),
        "Without correction your computer's clock loses 0.83 s a day (+/- 0.07 s a day, 3 "
        "checks over 9 days). The rate that corrects it: 11.528 ms every 20 minutes." +
            enough);
    EXPECT_EQ(resultSentence(DriftFit{6739.2, 353.6, 1.0, {false, false}, std::nullopt}, 2, comma),
              "Without correction your computer's clock gains 6,74 s a day (+/- 0,35 s a day, 2 "
              "checks over 1 day). The rate that corrects it: -93,600 ms every 20 minutes." +
                  notEnough);
    EXPECT_EQ(
        resultSentence(DriftFit{-1000.0, 9000.0, 4.0, {false, true, false}, std::nullopt}, 3, {}),
        "Without correction your computer's clock loses 1.00 s a day (+/- 9.00 s a day, 3 "
        "checks over 4 days). The rate that corrects it: 13.889 ms every 20 minutes." +
            notEnough + " A check far off the line was probably mistyped: remove it.");
    // Checks that span nights off tell both drifts, and the rate while off is used once it is
    // known well enough.
    EXPECT_EQ(
        resultSentence(
            DriftFit{-1000.0, 20.0, 9.0, {false, false, false, false}, Drift{500.0, 40.0}}, 4, {}),
        "Without correction your computer's clock loses 1.00 s a day (+/- 0.02 s a day) while "
        "running and gains 0.50 s a day (+/- 0.04 s a day) while off (4 checks over 9 days). "
        "The rates that correct it: 13.889 ms every 20 minutes while running, -6.944 ms while "
        "off, made up at each start." +
            enough);
    EXPECT_EQ(
        resultSentence(DriftFit{-1000.0, 300.0, 7.0, {false, false, false}, Drift{-2000.0, 900.0}},
                       3, {}),
        "Without correction your computer's clock loses 1.00 s a day (+/- 0.30 s a day) while "
        "running and loses 2.00 s a day (+/- 0.90 s a day) while off (3 checks over 7 days). "
        "The rates that correct it: 13.889 ms every 20 minutes while running, 27.778 ms while "
        "off, not yet used: note more checks after a night off." +
            notEnough);
    // Before the first check: when to press Note.
    EXPECT_EQ(resultSentence(std::nullopt, 0, {}),
              "Type over the PC time the time a good clock will show a few seconds from now, and "
              "press Note when it shows it. Note more checks on later days.");
    EXPECT_EQ(resultSentence(std::nullopt, 1, {}),
              "Note another check a day or more after the first to see how your clock drifts.");
}

} // namespace
} // namespace horavell::test
