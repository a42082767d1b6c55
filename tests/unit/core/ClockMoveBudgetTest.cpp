#include "core/ClockMoveBudget.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace horavell {
namespace {

using Verdict = ClockMoveBudget::Verdict;

constexpr std::uint64_t day = 86'400'000;

TEST(ClockMoveBudget, AWeeksCatchUpThenEveryPostingAtTheLargestRateFits) {
    std::uint64_t now = 5'000'000;
    ClockMoveBudget budget(now);
    EXPECT_EQ(budget.ask(largestMoveMs, now), Verdict::Granted);
    EXPECT_EQ(budget.availableMs(now), 0);
    // A posting comes on the first tick after more than 20 minutes: 1,200,001 ms at the least.
    for (int posting = 0; posting < 72 * 7; ++posting) {
        now += postingIntervalMs + 1;
        ASSERT_EQ(budget.ask(-largestRateMs, now), Verdict::Granted) << "posting " << posting;
    }
}

TEST(ClockMoveBudget, SizesBeyondTheLargestMoveAreNeverGranted) {
    ClockMoveBudget budget(0);
    for (const std::int64_t move :
         {largestMoveMs + 1, -largestMoveMs - 1, std::numeric_limits<std::int64_t>::max(),
          std::numeric_limits<std::int64_t>::min()})
        EXPECT_EQ(budget.ask(move, 0), Verdict::TooLarge) << move;
    EXPECT_EQ(budget.availableMs(0), largestMoveMs) << "a refusal takes nothing";
    EXPECT_EQ(budget.ask(-largestMoveMs, 0), Verdict::Granted);
}

TEST(ClockMoveBudget, FillsAtTheLargestRateUpToOneLargestMove) {
    ClockMoveBudget budget(0);
    ASSERT_EQ(budget.ask(400'000'000, 0), Verdict::Granted);
    EXPECT_EQ(budget.ask(-400'000'000, 0), Verdict::OverBudget) << "either direction counts";
    EXPECT_EQ(budget.availableMs(postingIntervalMs), 204'800'000 + largestRateMs);
    EXPECT_EQ(budget.availableMs(postingIntervalMs + 23), 204'800'000 + largestRateMs)
        << "rounded down";
    EXPECT_EQ(budget.availableMs(postingIntervalMs + 24), 204'800'000 + largestRateMs + 1);
    // An hour a day: 55 days later 204.8 + 198 million ms, never more than a week.
    EXPECT_EQ(budget.ask(400'000'000, 54 * day), Verdict::OverBudget);
    EXPECT_EQ(budget.ask(400'000'000, 55 * day), Verdict::Granted);
    EXPECT_EQ(budget.availableMs(1000 * day), largestMoveMs);
}

TEST(ClockMoveBudget, AMoveGivenBackIsThereAgain) {
    ClockMoveBudget budget(0);
    ASSERT_EQ(budget.ask(largestMoveMs, 0), Verdict::Granted);
    EXPECT_EQ(budget.ask(1, 0), Verdict::OverBudget);
    budget.giveBack(largestMoveMs);
    EXPECT_EQ(budget.availableMs(0), largestMoveMs);
    budget.giveBack(largestMoveMs);
    EXPECT_EQ(budget.availableMs(0), largestMoveMs) << "never beyond one largest move";
}

TEST(ClockMoveBudget, AnEarlierTimeFillsNothing) {
    ClockMoveBudget budget(day);
    ASSERT_EQ(budget.ask(largestMoveMs, day), Verdict::Granted);
    EXPECT_EQ(budget.ask(1, 0), Verdict::OverBudget);
    EXPECT_EQ(budget.availableMs(day + 24), 1);
}

} // namespace
} // namespace horavell
