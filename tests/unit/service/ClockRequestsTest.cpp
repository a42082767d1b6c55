#include "service/ClockRequests.h"

#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

// Moves nothing: writes down what it is asked, answers as told.
class FakeMover final : public ClockMover {
public:
    Result move(std::int64_t ms) override {
        asked.push_back(ms);
        return refuseWith ? Result{false, 0, refuseWith} : Result{true, ms * 10'000 + 3, 0};
    }
    std::vector<std::int64_t> asked;
    std::uint32_t refuseWith = 0;
};

class ClockRequestsTest : public testing::Test {
protected:
    FakeMover mover;
    ClockRequests requests{mover, 1000};
};

TEST_F(ClockRequestsTest, AGrantedMoveIsMadeAndAnsweredWithWhatWasMade) {
    const HandledRequest handled = requests.handle("move -50\n", 1000, "process 7");
    EXPECT_EQ(handled.answer, "moved -499997\n");
    EXPECT_FALSE(handled.event) << "a move made is not logged";
    EXPECT_EQ(mover.asked, std::vector<std::int64_t>{-50});
}

TEST_F(ClockRequestsTest, RefusalsMoveNothingAndAreLoggedAsWarnings) {
    struct Case {
        const char* request;
        const char* answer;
        const char* logged;
    };
    for (const Case& c : {
             Case{"move 604800001\n", "refused too-large\n",
                  "Refused a move of 604800001 ms asked by process 7: larger than the 604800000 "
                  "ms one request may move the clock."},
             Case{"move 12x\n", "refused malformed\n",
                  "Refused a malformed request of 9 bytes from process 7."},
             Case{"move 400000000\n", "moved 4000000000003\n", nullptr},
             Case{"move -400000000\n", "refused over-budget\n",
                  "Refused a move of -400000000 ms asked by process 7: the clock may be moved by "
                  "204800000 ms now; the allowance grows by 50000 ms every 20 minutes."},
         }) {
        const HandledRequest handled = requests.handle(c.request, 1000, "process 7");
        EXPECT_EQ(handled.answer, c.answer) << c.request;
        if (!c.logged) {
            EXPECT_FALSE(handled.event) << c.request;
            continue;
        }
        ASSERT_TRUE(handled.event) << c.request;
        EXPECT_EQ(handled.event->level, ServiceEvent::Level::Warning);
        EXPECT_EQ(handled.event->text, c.logged);
    }
    EXPECT_EQ(mover.asked, std::vector<std::int64_t>{400'000'000});
}

TEST_F(ClockRequestsTest, AMoveTheSystemRefusesIsLoggedAsAnErrorAndCostsNothing) {
    mover.refuseWith = 1314;
    const HandledRequest handled = requests.handle("move 604800000\n", 1000, "process 7");
    EXPECT_EQ(handled.answer, "failed 1314\n");
    ASSERT_TRUE(handled.event);
    EXPECT_EQ(handled.event->level, ServiceEvent::Level::Error);
    EXPECT_EQ(handled.event->text, "Could not make a move of 604800000 ms asked by process 7: the "
                                   "system refused to set the clock (error 1314).");
    mover.refuseWith = 0;
    EXPECT_EQ(requests.handle("move 604800000\n", 1000, "process 7").answer,
              "moved 6048000000003\n");
}

TEST_F(ClockRequestsTest, AMoveOfNothingAsksNothingOfTheClock) {
    EXPECT_EQ(requests.handle("move 0\n", 1000, "process 7").answer, "moved 0\n");
    EXPECT_TRUE(mover.asked.empty());
}

TEST_F(ClockRequestsTest, AFloodOfRefusalsFillsTheEventLogWithAtMostTwentyEntriesAnHour) {
    const auto logged = [&](std::uint64_t nowMs) {
        return requests.handle("nonsense\n", nowMs, "process 7").event;
    };
    for (int i = 1; i < ClockRequests::eventsPerHour; ++i)
        ASSERT_TRUE(logged(1000 + static_cast<std::uint64_t>(i))) << i;
    const auto last = logged(2000);
    ASSERT_TRUE(last);
    EXPECT_TRUE(
        last->text.ends_with("Further refusals and failures within the hour are not logged."));
    EXPECT_FALSE(logged(3000));
    EXPECT_EQ(requests.handle("nonsense\n", 3000, "process 7").answer, "refused malformed\n")
        << "still answered";
    EXPECT_FALSE(logged(1001 + 3'599'999));
    EXPECT_TRUE(logged(1001 + 3'600'000)) << "an hour after the first";
}

} // namespace
} // namespace horavell
