/*
 * Checks when Timer fires, when it holds a system timer, and what a failed start or a destroyed
 * timer leaves behind. Tests that need time to pass script the headless backend's clock with
 * advance() and then run its queue, without real waiting. Handlers append to ticks and the whole
 * list is compared, so a missing, extra or misordered tick shows.
 */
#include "toolkit/Timer.h"

#include "ToolkitFixture.h"
#include "core/Errors.h"

namespace horavell::test {
namespace {

class TimerTest : public ToolkitTest {
protected:
    // Disabled before the interval and handler are set, because a new Timer is enabled and would
    // start once it had both; the test then picks the moment it starts.
    Timer* newTimer(const std::string& name, unsigned interval) {
        auto* timer = new Timer(&app);
        timer->setEnabled(false);
        timer->setInterval(interval);
        timer->OnTimer = [this, name](Component&) {
            ticks.push_back(name + "@" + std::to_string(backend.now()));
        };
        return timer;
    }
    std::vector<std::string> ticks;
};

TEST_F(TimerTest, TicksArriveInOrderOfTimeAcrossTimers) {
    newTimer("a", 300)->setEnabled(true);
    newTimer("b", 500)->setEnabled(true);
    backend.advance(1000);
    backend.runQueued();
    EXPECT_EQ(ticks, (std::vector<std::string>{"a@300", "b@500", "a@600", "a@900", "b@1000"}));
    EXPECT_EQ(backend.now(), 1000u);
}

// Enabled at 500, the timer ticks at 500 + 1000 = 1500, not at 1000; disabled at 1700, it never
// reaches 2500.
TEST_F(TimerTest, EnablingStartsTheIntervalAfreshAndDisablingStopsIt) {
    Timer* timer = newTimer("t", 1000);
    backend.advance(500);
    backend.call([&] { timer->setEnabled(true); });
    backend.advance(1200);
    backend.call([&] { timer->setEnabled(false); });
    backend.advance(5000);
    backend.runQueued();
    EXPECT_EQ(ticks, std::vector<std::string>{"t@1500"});
    EXPECT_FALSE(timer->running());
}

TEST_F(TimerTest, NoSystemTimerWithoutHandlerOrInterval) {
    auto* timer = new Timer(&app);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_FALSE(timer->running());
    timer->OnTimer = [](Component&) {};
    timer->setInterval(0);
    EXPECT_FALSE(timer->running());
    timer->setInterval(10);
    EXPECT_TRUE(timer->running());
}

// A failed start throws but leaves Enabled() true, so running() is what tells whether ticks will
// come.
TEST_F(TimerTest, NoTimerLeftRaisesNotEnoughTimersAvailable) {
    backend.setTimerLimit(0);
    Timer* timer = newTimer("t", 1000);
    try {
        timer->setEnabled(true);
        FAIL() << "no error";
    } catch (const EOutOfResources& error) {
        EXPECT_STREQ(error.what(), "Not enough timers available");
    }
    EXPECT_TRUE(timer->Enabled());
    EXPECT_FALSE(timer->running());
    backend.advance(3000);
    backend.runQueued();
    EXPECT_TRUE(ticks.empty());
}

TEST_F(TimerTest, AHandlerMayDestroyItsOwnTimer) {
    Timer* timer = newTimer("t", 100);
    timer->OnTimer = [&](Component&) {
        // Recorded before the delete, which destroys OnTimer and with it the captures this handler
        // uses.
        ticks.push_back("gone");
        delete timer;
    };
    timer->setEnabled(true);
    backend.advance(1000);
    backend.runQueued();
    EXPECT_EQ(ticks, std::vector<std::string>{"gone"});
    EXPECT_EQ(backend.timerCount(), 0u);
}

TEST_F(TimerTest, TheTestsClockMovesOnBeforeEachTick) {
    std::uint64_t clock = 0;
    backend.onClockAdvance = [&](std::uint32_t ms) { clock += ms; };
    Timer* timer = newTimer("t", 400);
    timer->OnTimer = [&](Component&) { ticks.push_back(std::to_string(clock)); };
    timer->setEnabled(true);
    // Ticks fall at 400 and 800; the last 200 move the clock without one.
    backend.advance(1000);
    backend.runQueued();
    EXPECT_EQ(ticks, (std::vector<std::string>{"400", "800"}));
    EXPECT_EQ(clock, 1000u);
}

} // namespace
} // namespace horavell::test
