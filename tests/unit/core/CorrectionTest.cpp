/*
 * Checks the arithmetic that turns a clock's drift into a correction rate, in milliseconds per
 * 20-minute interval, and back into what the user sees. A drift entry becomes a rate, the rate a
 * slider position, a percent text and a direction, and a rate can be turned back into a drift
 * entry. The rest converts times to interval counts and days. The tests share no state; most run a
 * table of inputs through one function, then pin which error type bad input raises.
 */
#include "core/Correction.h"

#include "core/Errors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

namespace horavell {
namespace {

// With 5000 as the maximum, one slider step is one millisecond per interval, so position and rate
// are the same number.
constexpr std::int32_t sliderMax = 5000;
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(CorrectionConstants, IntervalInMillisecondsAndDays) {
    // 1,200,000 ms is 20 minutes, and 1440 / 20 gives the 72 intervals a day that the rates below
    // are worked out with.
    EXPECT_EQ(TweakIntervalMs(), 1'200'000);
    EXPECT_DOUBLE_EQ(TweakIntervalDays(), 1.0 / 72);
}

TEST(SliderConversions, EveryPositionIsItsOwnRateAndBack) {
    for (std::int32_t p = -sliderMax; p <= sliderMax; ++p) {
        // The comparison is exact, so the scaling may leave no rounding error at any position.
        // ASSERT stops at the first mismatch instead of reporting up to 10,001 of them.
        ASSERT_EQ(PositionToTweak(p, sliderMax), static_cast<double>(p)) << p;
        ASSERT_EQ(TweakToPosition(p, sliderMax), p) << p;
    }
    // A slider with another maximum still spans 5000 ms: 50 / 100 x 5000 = 2500.
    EXPECT_EQ(PositionToTweak(50, 100), 2500.0);
}

TEST(SliderConversions, TweakToPositionRoundsHalfToEvenAndIsNotClamped) {
    struct Case {
        double tweak;
        std::int32_t position;
    };
    // Halves go to the even neighbour: 62.5 gives 62, but 187.5 gives 188. The 10000 row lies past
    // the slider's end and must come back unchanged, and the last two rows are the limits of a
    // 32-bit position.
    const Case cases[] = {
        {12.7, 13},
        {62.5, 62},
        {187.5, 188},
        {-62.5, -62},
        {-187.5, -188},
        {10000, 10000},
        {-69.444444444, -69},
        {0.0000069, 0},
        {2147483647.0, 2147483647},
        {-2147483648.0, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TweakToPosition(c.tweak, sliderMax), c.position) << c.tweak;
    }
}

TEST(SliderConversions, PositionsThatDoNotFitAreInvalid) {
    // The first two values are one beyond the 32-bit limits on either side.
    for (const double tweak : {2147483648.0, -2147483649.0, 1e300, 1e305, inf, std::nan("")}) {
        EXPECT_THROW(TweakToPosition(tweak, sliderMax), EInvalidOp) << tweak;
    }
    // A maximum of zero raises different errors: a nonzero position divides by zero, while 0 / 0
    // has no defined result.
    EXPECT_THROW(PositionToTweak(1, 0), EZeroDivide);
    EXPECT_THROW(PositionToTweak(0, 0), EInvalidOp);
}

// The percent text of slider position p is |p| / 12,000 rounded half up to four decimals, worked
// out here in integers: units of 0.0001 percent are |p| / 1.2, rounded half up.
std::string expectedPercentText(std::int32_t p) {
    // |p| / 1.2 equals |p| x 10 / 12, and adding 6, half the divisor, makes the integer division
    // round half up. For p = 3 the exact value is 2.5 units, and 36 / 12 gives 3, so the text is
    // 0.0003.
    const int units = (std::abs(p) * 10 + 6) / 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d.%04d", units / 10000, units % 10000);
    return text;
}

TEST(TweakPercentText, EverySliderPositionRoundsHalfUpInDecimal) {
    for (std::int32_t p = -sliderMax; p <= sliderMax; ++p) {
        ASSERT_EQ(TweakPercentText(PositionToTweak(p, sliderMax), '.'), expectedPercentText(p))
            << p;
    }
}

TEST(TweakPercentText, KnownTexts) {
    struct Case {
        double tweak;
        char separator;
        const char* text;
    };
    // A rate is a share of 1,200,000 ms, so the percentage is the rate / 12,000. The sign is
    // dropped, also for -0.0. 119999.4 gives 9.99995, which must carry into 10.0000.
    const Case cases[] = {
        {5000, '.', "0.4167"},
        {100, '.', "0.0083"},
        {69, '.', "0.0058"},
        {-69, '.', "0.0058"},
        {12, '.', "0.0010"},
        {9, '.', "0.0008"},
        {3, '.', "0.0003"},
        {2, '.', "0.0002"},
        {1, '.', "0.0001"},
        {0, '.', "0.0000"},
        {100, ',', "0,0083"},
        {12.7, '.', "0.0011"},
        {0.5, '.', "0.0000"},
        {1.5, '.', "0.0001"},
        {-0.0, ',', "0,0000"},
        {12000, '.', "1.0000"},
        {119998.8, ',', "9,9999"},
        {119999.4, '.', "10.0000"},
        // Beyond the slider's range the text keeps five significant digits.
        {148148.1, '.', "12.3460"},
        {1e20, '.', "8333300000000000.0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TweakPercentText(c.tweak, c.separator), c.text) << c.tweak;
    }
    EXPECT_THROW(TweakPercentText(std::nan(""), '.'), EInvalidOp);
}

TEST(TweakDirection, BelowATenThousandthIsUsualSpeed) {
    struct Case {
        double tweak;
        TweakSpeed speed;
    };
    // The threshold itself already counts as a direction: 0.0001 is Faster, 0.00009 is still
    // Usual.
    const Case cases[] = {
        {0, TweakSpeed::Usual},       {0.00009, TweakSpeed::Usual},  {-0.00009, TweakSpeed::Usual},
        {0.0001, TweakSpeed::Faster}, {-0.0001, TweakSpeed::Slower}, {1, TweakSpeed::Faster},
        {-1, TweakSpeed::Slower},     {10000, TweakSpeed::Faster},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TweakDirection(c.tweak), c.speed) << c.tweak;
    }
    EXPECT_THROW(TweakDirection(std::nan("")), EInvalidOp);
    EXPECT_THROW(TweakDirection(-inf), EInvalidOp);
}

TEST(CalibrationToTweak, ExamplesGiveTheirRatesAndSliderPositions) {
    struct Case {
        bool loses;
        std::int32_t drift;
        bool seconds;
        std::int32_t period;
        bool days;
        double rate;
        std::int32_t position;
    };
    // The rate is the drift in ms divided by the intervals in the period, 72 a day or 504 a week;
    // a clock that gains gets a negative rate. Gaining 30 s a week is -30,000 / 504 = -59.52. In
    // the last row both entries are the largest 32-bit value, so the product needs a wider type.
    const Case cases[] = {
        {false, 5, true, 1, true, -69.444444444444444, -69},
        {true, 1, true, 1, true, 13.888888888888889, 14},
        {true, 2, true, 1, true, 27.777777777777778, 28},
        {true, 9, true, 1, true, 125.0, 125},
        {true, 3, true, 2, true, 20.833333333333333, 21},
        {true, 9, true, 2, true, 62.5, 62},
        {true, 27, true, 2, true, 187.5, 188},
        {true, 36, true, 1, true, 500.0, 500},
        {false, 30, true, 1, false, -59.523809523809524, -60},
        {true, 1, false, 1, false, 119.04761904761905, 119},
        {false, 1, false, 1, true, -833.33333333333333, -833},
        {true, 5, false, 1, true, 4166.6666666666667, 4167},
        {true, 10, false, 1, true, 8333.3333333333333, 8333},
        {true, 0, true, 1, true, 0.0, 0},
        {true, 1, true, 2'000'000, true, 0.0000069444444444444444, 0},
        {true, 2147483647, false, 2147483647, false,
         20 * 2147483647e3 * 60 / (2147483647.0 * 10080), 119},
    };
    for (const auto& c : cases) {
        const double rate = CalibrationToTweak(c.loses, c.drift, c.seconds, c.period, c.days);
        EXPECT_DOUBLE_EQ(rate, c.rate) << c.drift << " every " << c.period;
        EXPECT_EQ(TweakToPosition(rate, sliderMax), c.position) << c.drift << " every " << c.period;
    }
    // The halves of the table are exact, so that they reach the even-rounding rule as halves.
    EXPECT_EQ(CalibrationToTweak(true, 9, true, 2, true), 62.5);
}

TEST(CalibrationToTweak, APeriodOfZeroFails) {
    EXPECT_THROW(CalibrationToTweak(true, 5, true, 0, true), EZeroDivide);
    EXPECT_THROW(CalibrationToTweak(false, 5, false, 0, false), EZeroDivide);
    // No drift over no time is 0 / 0, hence a different error from a real drift over no time.
    EXPECT_THROW(CalibrationToTweak(true, 0, true, 0, true), EInvalidOp);
    EXPECT_THROW(CalibrationToTweak(false, 0, false, 0, false), EInvalidOp);
}

TEST(TweakToCalibration, TheShortestPeriodOfWholeSecondsWithinATenthOfASliderStep) {
    struct Case {
        double rate;
        CalibrationEntries entries;
    };
    // A tenth of a step is 0.1 x 72 = 7.2 ms a day. For -0.3, 1 s in 34 days is 29.4 ms a day, 7.8
    // off, so 35 days is the first period close enough. A rate that comes to no drift is reported
    // as losing 0 s in 1 day.
    const Case cases[] = {
        {13.888888888888889, {true, 1, true, 1, true}},
        {13.868, {true, 1, true, 1, true}}, // 998.5 ms a day
        {-69.444444444444444, {false, 5, true, 1, true}},
        {12.345, {true, 8, true, 9, true}}, // 888.84 ms a day; 8 s in 9 days is 888.89
        {5000.0, {true, 360, true, 1, true}},
        {-0.3, {false, 1, true, 35, true}}, // 21.6 ms a day; 1 s in 35 days is 28.6
        {0.0000069444444444444444, {true, 0, true, 1, true}},
        {0.0, {true, 0, true, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::optional<CalibrationEntries> entries = TweakToCalibration(c.rate);
        ASSERT_TRUE(entries);
        EXPECT_EQ(*entries, c.entries);
        const CalibrationEntries& e = *entries;
        EXPECT_NEAR(CalibrationToTweak(e.Loses, e.Drift, e.Seconds, e.Period, e.Days), c.rate, 0.1);
    }
    // 1e12 would need 72 billion seconds a day. Rates that no entry can express give an empty
    // result, not an exception.
    EXPECT_FALSE(TweakToCalibration(1e12));
    EXPECT_FALSE(TweakToCalibration(std::nan("")));
    EXPECT_FALSE(TweakToCalibration(-std::numeric_limits<double>::infinity()));
}

TEST(CatchUpCount, IntervalsBetweenTwoDateTimes) {
    const DateTime now = 45356.3368894676;
    EXPECT_DOUBLE_EQ(CatchUpCount(now, now - 1), 72.0);
    // Serials of today's dates hold the time to about a microsecond.
    EXPECT_NEAR(CatchUpCount(now, now - 30.0 / 1440), 1.5, 1e-6);
    // A last time that lies ahead of now gives a negative count.
    EXPECT_NEAR(CatchUpCount(now, now + 10.0 / 1440), -0.5, 1e-6);
    EXPECT_EQ(CatchUpCount(now, now), 0.0);
    EXPECT_EQ(CatchUpCount(1, 0), 72.0);
    // The difference of 1.7e308 days still fits a double; multiplying it by 72 does not.
    EXPECT_THROW(CatchUpCount(now, -1.7e308), EOverflow);
    EXPECT_THROW(CatchUpCount(now, std::nan("")), EInvalidOp);
}

TEST(MsToDays, MillisecondsAsDays) {
    EXPECT_DOUBLE_EQ(MsToDays(100), 0.0000011574074074074074);
    EXPECT_EQ(MsToDays(86'400'000), 1.0);
    EXPECT_EQ(MsToDays(-43'200'000), -0.5);
    EXPECT_THROW(MsToDays(inf), EInvalidOp);
}

} // namespace
} // namespace horavell
