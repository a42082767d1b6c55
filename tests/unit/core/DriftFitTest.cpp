#include "core/DriftFit.h"

#include "core/Correction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

constexpr std::int64_t Day = 86'400'000;
constexpr std::int64_t Hour = 3'600'000;
// 5 March 2026, 00:00 local time, as ms since 30 December 1899.
constexpr std::int64_t March5 = 46'086 * Day;

// A check `trueAt` after midnight of 5 March, the PC `aheadMs` ahead of true time, with `posted`
// ms of corrections posted since the first check.
TimeCheck check(std::int64_t trueAt, std::int64_t aheadMs, double posted = 0.0) {
    return {March5 + trueAt + aheadMs, March5 + trueAt, posted};
}

struct FitCase {
    std::string name;
    std::vector<TimeCheck> checks;
    double msPerDay;
    double standardError;
    double spanDays;
    std::vector<bool> farOff; // empty: none
};

// Exact inputs in whole milliseconds: every slope below is exact in binary.
const FitCase fitCases[] = {
    {"two checks a day apart: the line through both, the reading precision's error",
     {check(10 * Hour, 0), check(Day + 10 * Hour, -1000)},
     -1000.0,
     500.0 / std::sqrt(0.5),
     1.0,
     {}},
    {"many checks on one line, given out of order",
     {check(2 * Day, -1660), check(0, 0), check(Day, -830), check(4 * Day, -3320),
      check(3 * Day, -2490)},
     -830.0,
     500.0 / std::sqrt(10.0),
     4.0,
     {}},
    {"checks scattered wider than the reading precision: the scatter's error",
     {check(0, 1500), check(Day, -2500), check(2 * Day, -3500), check(3 * Day, -1500)},
     -1000.0,
     std::sqrt(4 * 1500.0 * 1500.0 / 2) / std::sqrt(5.0),
     3.0,
     {}},
    {"a PC that is behind across midnight: its date is the day before the true one",
     {check(1000, 0), {March5 + 2 * Day - 1000, March5 + 2 * Day + 1000, 0.0}},
     -1000.0,
     500.0 / std::sqrt(2.0),
     2.0,
     {}},
    {"corrections posted between the checks: the clock's own drift, not what is left",
     {check(0, 0, 0.0), check(Day, 0, 1000.0), check(2 * Day, 0, 2000.0)},
     -1000.0,
     500.0 / std::sqrt(2.0),
     2.0,
     {}},
    {"the rate changed between the checks (0, then 13.9, then 27.8 ms per interval)",
     {check(0, 0, 0.0), check(Day, -1000, 0.0), check(2 * Day, -1000, 1000.0),
      check(3 * Day, 0, 3000.0)},
     -1000.0,
     500.0 / std::sqrt(5.0),
     3.0,
     {}},
    {"a gaining clock",
     {check(0, -400), check(7 * Day, 3100)},
     500.0,
     500.0 / std::sqrt(24.5),
     7.0,
     {}},
};

TEST(DriftFit, FitsTheLineThroughTheOwnOffsets) {
    for (const FitCase& c : fitCases) {
        SCOPED_TRACE(c.name);
        const std::optional<DriftFit> fit = fitDrift(c.checks);
        ASSERT_TRUE(fit.has_value());
        EXPECT_EQ(fit->msPerDay, c.msPerDay);
        EXPECT_DOUBLE_EQ(fit->standardError, c.standardError);
        EXPECT_DOUBLE_EQ(fit->spanDays, c.spanDays);
        const std::vector<bool> farOff =
            c.farOff.empty() ? std::vector<bool>(c.checks.size(), false) : c.farOff;
        EXPECT_EQ(fit->farOff, farOff);
    }
}

TEST(DriftFit, NeedsTwoChecksADayApart) {
    EXPECT_FALSE(fitDrift({}));
    EXPECT_FALSE(fitDrift({check(0, 0)}));
    EXPECT_FALSE(fitDrift({check(0, 0), check(Day - 1, -1000)}));
    EXPECT_FALSE(fitDrift({check(0, 0), check(0, 0), check(3 * Hour, 900)}));
    EXPECT_TRUE(fitDrift({check(0, 0), check(Day, -1000)}));
}

// A check of a time server's, `errorMs` at most off.
TimeCheck serverCheck(std::int64_t trueAt, std::int64_t aheadMs, double errorMs = 20.0) {
    TimeCheck made = check(trueAt, aheadMs);
    made.errorMs = errorMs;
    return made;
}

// Each check counts by the inverse square of its error: two checks of a time server's outweigh
// hand checks that were read late, and their precision sets the rate's error.
TEST(DriftFit, WeighsEachCheckByItsPrecision) {
    struct WeightCase {
        std::string name;
        std::vector<TimeCheck> checks;
        double msPerDay;
        double within;
        double standardError;
    };
    const WeightCase cases[] = {
        {"two server checks a day apart: their own errors",
         {serverCheck(0, 0), serverCheck(Day, -1000)},
         -1000.0,
         1e-9,
         20.0 * std::sqrt(2.0)},
        {"hand checks read 400 ms late on the later days do not pull the server's line",
         {serverCheck(0, 0), check(Day, -600), check(2 * Day, -1600), serverCheck(3 * Day, -3000)},
         -1000.0,
         2.0,
         20.0 * std::sqrt(2.0) / 3.0},
        {"server checks that scatter wider than their errors: the scatter's error",
         {serverCheck(0, 0), serverCheck(Day, -900), serverCheck(2 * Day, -2100),
          serverCheck(3 * Day, -3000)},
         -1020.0,
         1e-9,
         std::sqrt(18000.0 / 2.0) / std::sqrt(5.0)}, // residuals -30, 90, -90, 30
    };
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DriftFit> fit = fitDrift(c.checks);
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->msPerDay, c.msPerDay, c.within);
        EXPECT_NEAR(fit->standardError, c.standardError, 0.05 * c.standardError);
        // The fit's offsets lie on its line.
        ASSERT_EQ(fit->fittedMs.size(), c.checks.size());
        const double days = static_cast<double>(c.checks.back().trueMs - c.checks.front().trueMs) /
                            static_cast<double>(Day);
        EXPECT_NEAR(fit->fittedMs.back() - fit->fittedMs.front(), fit->msPerDay * days, 1e-6);
    }
}

// A hand check mistyped by five seconds among a time server's checks is marked.
TEST(DriftFit, MarksAMistypedHandCheckAmongServerChecks) {
    std::vector<TimeCheck> checks;
    for (int day = 0; day < 4; ++day)
        checks.push_back(serverCheck(day * Day, -1000 * day));
    checks.push_back(check(Day / 2, -500 + 5000));
    const std::optional<DriftFit> fit = fitDrift(checks);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->farOff, (std::vector<bool>{false, false, false, false, true}));
}

// A time mistyped by a minute is marked; the line still runs through it until it is removed.
TEST(DriftFit, MarksAMistypedCheckAndFitsTheRestOnceItIsRemoved) {
    std::vector<TimeCheck> checks;
    for (int day = 0; day < 5; ++day)
        checks.push_back(check(day * Day, -1000 * day));
    checks[2].pcMs += 60'000;

    const std::optional<DriftFit> marked = fitDrift(checks);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->farOff, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_GT(marked->standardError, 5000.0);

    checks.erase(checks.begin() + 2);
    const std::optional<DriftFit> removed = fitDrift(checks);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->msPerDay, -1000.0);
    EXPECT_EQ(removed->farOff, std::vector<bool>(4, false));
}

// Five checks on a line but the middle one: fitted without it, the others lie exactly on their
// line, so the reading precision alone sets the deviation of a prediction for the middle day,
// 500 ms x sqrt(1 + 1/4) = 559.017 ms, and four of them are 2236.07 ms.
TEST(DriftFit, AFarOffCheckIsOneBeyondFourDeviationsOfAPrediction) {
    for (const auto& [offMs, marked] : {std::pair{2240, true}, std::pair{2232, false}}) {
        std::vector<TimeCheck> checks;
        for (int day = 0; day < 5; ++day)
            checks.push_back(check(day * Day, -1000 * day + (day == 2 ? offMs : 0)));
        const std::optional<DriftFit> fit = fitDrift(checks);
        ASSERT_TRUE(fit);
        EXPECT_EQ(fit->farOff, (std::vector<bool>{false, false, marked, false, false})) << offMs;
    }
}

// With three checks one may still be marked; with two there is nothing to tell it by.
TEST(DriftFit, ThreeChecksAreTheFewestThatMarkOne) {
    const std::vector<TimeCheck> three = {check(0, 0), check(Day, -1000 + 60'000),
                                          check(2 * Day, -2000)};
    const std::optional<DriftFit> fit = fitDrift(three);
    ASSERT_TRUE(fit);
    EXPECT_EQ(std::count(fit->farOff.begin(), fit->farOff.end(), true), 1);
    const std::optional<DriftFit> two = fitDrift({three[0], three[1]});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->farOff, (std::vector<bool>{false, false}));
}

// A check whose values no run of the program makes (beyond the calendar, a posted sum beyond
// any it could post, not a number) gives no fit, whatever the others say.
TEST(DriftFit, ACheckOutsideTheRangesGivesNoFit) {
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const TimeCheck bad[] = {
        {big, March5, 0.0},
        {March5, std::numeric_limits<std::int64_t>::min(), 0.0},
        {EndCheckMs, March5, 0.0},
        {March5, March5, 1e308},
        {March5, March5, std::nan("")},
        {March5, March5, -MaxPostedMs * 1.0000001},
    };
    for (const TimeCheck& c : bad) {
        EXPECT_FALSE(isValidCheck(c));
        EXPECT_FALSE(fitDrift({check(0, 0), check(Day, -1000), c}));
    }
    EXPECT_TRUE(isValidCheck({FirstCheckMs, EndCheckMs - 1, MaxPostedMs}));
    EXPECT_TRUE(fitDrift({{FirstCheckMs, FirstCheckMs, -MaxPostedMs},
                          {EndCheckMs - 1, FirstCheckMs + Day, MaxPostedMs}}));
}

// Half-second reading noise is no mistake.
TEST(DriftFit, MarksNoCheckForReadingNoise) {
    const std::int64_t noise[] = {400, -450, 0, 499, -300, -499, 250, 100};
    std::vector<TimeCheck> checks;
    for (int day = 0; day < 8; ++day)
        checks.push_back(check(day * Day, -1000 * day + noise[day]));
    const std::optional<DriftFit> fit = fitDrift(checks);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->farOff, std::vector<bool>(8, false));
    EXPECT_NEAR(fit->msPerDay, -1000.0, 150.0);
}

// A PC that runs from 07:00 to 23:00 and is off overnight, its clock losing `runDrift` ms a day
// while running and `offDrift` while off: a check at `hour` o'clock on day `day` (day 0 the first),
// known to within `errorMs`, `noiseMs` off its true offset.
TimeCheck nightsOffCheck(int day, int hour, double runDrift, double offDrift, double errorMs,
                         std::int64_t noiseMs = 0) {
    const std::int64_t trueAt = day * Day + hour * Hour;
    const double offMs = day * 8.0 * Hour;
    const double runMs = static_cast<double>(trueAt - 7 * Hour) - offMs;
    const auto ahead =
        std::llround((runDrift * runMs + offDrift * offMs) / static_cast<double>(Day)) + noiseMs;
    TimeCheck made = check(trueAt, ahead);
    made.offMs = offMs;
    made.errorMs = errorMs;
    return made;
}

std::vector<TimeCheck> morningsAndEvenings(double runDrift, double offDrift, double errorMs) {
    std::vector<TimeCheck> checks;
    for (int day = 0; day < 6; ++day) {
        checks.push_back(nightsOffCheck(day, 8, runDrift, offDrift, errorMs));
        checks.push_back(nightsOffCheck(day, 22, runDrift, offDrift, errorMs));
    }
    return checks;
}

// Checks that span nights off tell the drift while running from the drift while off, each with
// its error; checks whose share of time off never varies, or that span none, give one drift.
TEST(DriftFit, TellsTheDriftWhileOffFromTheDriftWhileRunning) {
    struct Case {
        std::string name;
        std::vector<TimeCheck> checks;
        double msPerDay;
        std::optional<double> offMsPerDay;
    };
    std::vector<TimeCheck> sameHour;
    for (int day = 0; day < 6; ++day)
        sameHour.push_back(nightsOffCheck(day, 12, -1000.0, -2000.0, 20.0));
    std::vector<TimeCheck> weekOn;
    for (int day = 0; day < 7; ++day)
        weekOn.push_back(check(day * Day, -1000 * day));
    const Case cases[] = {
        {"mornings and evenings, a hardware clock that keeps time",
         morningsAndEvenings(-1000.0, 0.0, 20.0), -1000.0, 0.0},
        {"mornings and evenings, a hardware clock that loses twice as fast",
         morningsAndEvenings(-1000.0, -2000.0, 20.0), -1000.0, -2000.0},
        {"a hardware clock that gains while the running clock loses",
         morningsAndEvenings(-1000.0, 1500.0, 500.0), -1000.0, 1500.0},
        // Every check has a third of its time off: only the day's drift is known.
        {"a check at noon every day", sameHour, -(16 * 1000.0 + 8 * 2000.0) / 24, std::nullopt},
        {"a week on, never off", weekOn, -1000.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DriftFit> fit = fitDrift(c.checks);
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->msPerDay, c.msPerDay, 0.5); // the offsets are whole ms
        ASSERT_EQ(fit->off.has_value(), c.offMsPerDay.has_value());
        if (fit->off) {
            EXPECT_NEAR(fit->off->msPerDay, *c.offMsPerDay, 0.5);
            // Exact offsets: the errors are the checks' precision's alone, and the time off,
            // a third of the span, is known less well than the time running.
            EXPECT_GT(fit->off->standardError, fit->standardError);
            EXPECT_EQ(fit->farOff, std::vector<bool>(c.checks.size(), false));
        }
    }
}

// The rate while off goes into force only once the checks know it well: precise checks over six
// days and nights do, the same checks read to the second do not.
TEST(DriftFit, TheRateWhileOffIsMeasuredOnceItsErrorIsSmall) {
    const std::optional<double> precise =
        measuredOffTweak(morningsAndEvenings(-1000.0, -2000.0, 20.0));
    ASSERT_TRUE(precise);
    EXPECT_NEAR(*precise, DriftToTweak(-2000.0), 0.01);
    EXPECT_FALSE(measuredOffTweak(morningsAndEvenings(-1000.0, -2000.0, 500.0)));
    EXPECT_FALSE(measuredOffTweak({check(0, 0), check(Day, -1000)}));
}

// A mistyped check among nights off is marked as it is among days on.
TEST(DriftFit, MarksAMistypedCheckAmongNightsOff) {
    std::vector<TimeCheck> checks = morningsAndEvenings(-1000.0, -2000.0, 20.0);
    checks[5].pcMs += 60'000;
    const std::optional<DriftFit> fit = fitDrift(checks);
    ASSERT_TRUE(fit);
    std::vector<bool> expected(checks.size(), false);
    expected[5] = true;
    EXPECT_EQ(fit->farOff, expected);
}

TEST(DriftFit, TheDriftGivesTheCalibrationsRate) {
    EXPECT_EQ(DriftToTweak(-1000.0), CalibrationToTweak(true, 1, true, 1, true));
    EXPECT_EQ(DriftToTweak(5000.0), CalibrationToTweak(false, 5, true, 1, true));
    EXPECT_EQ(DriftToTweak(-4500.0), 62.5);
    EXPECT_EQ(DriftToTweak(0.0), 0.0);
}

} // namespace
} // namespace horavell
