// A posting whose answer does not come at once, as on Linux while the time service asks the user
// for a password: the program goes on as in its other waits.
#include "tests/unit/ui/ProgramFixture.h"

namespace horavell::test {
namespace {

using test::operator<<;

// The first tick posts (the system has been up for two hours) and its answer is held back until
// the test gives it.
class PendingPostingTest : public ProgramTest {
protected:
    PendingPostingTest() {
        clock.tickCount = 120 * Minute;
        clock.holdAnswers = true;
        putSetting("DateTime", "Tweak millisecs", "100");
        putSetting("Options", "Minimize on Run", "1");
    }
};

TEST_F(PendingPostingTest, TheWindowsAndTheClockGoOnUntilTheAnswerThenThePostingEnds) {
    backend.advance(1000); // the first tick asks, and waits
    backend.advance(3000);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.Caption(), "Horavell - 10:00:04 ");
        EXPECT_TRUE(form.state().PostingPending);
        EXPECT_TRUE(backend.applicationWindowState().visible); // Minimize on Run waits too
        EXPECT_FALSE(setting("DateTime", "Last date/time"));
    });
    // The window takes the user's input meanwhile.
    backend.dragThumb("MainScrollBar", {300});
    at([&](TMainForm& form) { EXPECT_EQ(form.state().SliderTweak, 300.0); });
    // Twenty minutes more of ticks post nothing again.
    backend.advance(21 * Minute);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.Caption(), "Horavell - 10:21:04 ");
        EXPECT_EQ(clock.setCalls.size(), 1u);
    });
    backend.call([&] { clock.answerHeld(); });
    at([&](TMainForm& form) {
        EXPECT_FALSE(form.state().PostingPending);
        EXPECT_TRUE(setting("DateTime", "Last date/time"));
        EXPECT_FALSE(backend.applicationWindowState().visible);
        EXPECT_TRUE(shell.iconShown());
    });
    chooseFromTray("&Exit");

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(clock.setCalls.size(), 1u);
    EXPECT_TRUE(backend.messageBoxes().empty());
}

// The posting waits on what its setting names, the system's handle and its timeout, and on nothing
// of its own (the loop's part is the application's test); the wait goes with the answer.
TEST_F(PendingPostingTest, ThePostingWaitsOnTheSettingsHandleUntilTheAnswer) {
    clock.heldWake = Wake{42, 25'000};
    backend.advance(1000); // the first tick asks, and waits on the handle
    backend.call([&] {
        EXPECT_EQ(backend.waitCount(), 1u);
        clock.answerHeld();
    });
    at([&](TMainForm& form) {
        EXPECT_FALSE(form.state().PostingPending);
        EXPECT_EQ(backend.waitCount(), 0u);
        EXPECT_TRUE(setting("DateTime", "Last date/time"));
    });
    chooseFromTray("&Exit");
    EXPECT_EQ(run(), 0);
}

// Every way the program ends while the answer is awaited saves the settings and ends it, quietly:
// the posting is recorded, since the system may still act on a request it has received, so that
// the next start does not catch its interval up a second time.
struct EndRoad {
    const char* name;
    void (*end)(ProgramTest&);
};

class EndDuringPendingPostingTest : public PendingPostingTest,
                                    public ::testing::WithParamInterface<EndRoad> {};

TEST_P(EndDuringPendingPostingTest, SavesAndEnds) {
    putSetting("Options", "Auto Closedown", "1");
    backend.dragThumb("MainScrollBar", {-40});
    backend.click("OKBitBtn");
    backend.advance(1000);
    GetParam().end(*this);

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(clock.setCalls.size(), 1u);
    EXPECT_EQ(clock.heldCount(), 1u);
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "-40");
    EXPECT_TRUE(setting("DateTime", "Last date/time"));
    EXPECT_TRUE(backend.messageBoxes().empty());
    EXPECT_FALSE(shell.iconShown());
}

const EndRoad endRoads[] = {
    {"Exit", [](ProgramTest& t) { t.chooseFromTray("&Exit"); }},
    {"TaskbarClose", [](ProgramTest& t) { t.backend.closeFromTaskbar(); }},
    {"SessionEnd", [](ProgramTest& t) { t.backend.endSession(); }},
};
INSTANTIATE_TEST_SUITE_P(Roads, EndDuringPendingPostingTest, ::testing::ValuesIn(endRoads),
                         caseName);

} // namespace
} // namespace horavell::test
