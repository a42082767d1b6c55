// What the program tells the user about its postings: a box of its own words for each cause, once
// a run, never one on top of another, the remedies it offers, and the tray icon's tip.
#include "tests/unit/ui/ProgramFixture.h"

#include <gmock/gmock.h>

namespace horavell::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::operator<<;

constexpr char PostFailed[] = "Unable to post time - pls contact Wexmoor Software.";
constexpr char TriesAgain[] =
    "Nothing was changed; Horavell tries again at its next posting, in 20 minutes.";

// The first tick posts (the system has been up for two hours), at a rate of 100, and the next
// postings come every 20 minutes; the window goes to the tray after the first tick.
class PostingReportsTest : public ProgramTest {
protected:
    PostingReportsTest() {
        clock.tickCount = 120 * Minute;
        putSetting("DateTime", "Tweak millisecs", "100");
        putSetting("Options", "Minimize on Run", "1");
    }
    // Runs to the posting after the next and back out of the program.
    void postTwiceMoreAndExit() {
        backend.advance(21 * Minute);
        backend.advance(21 * Minute);
        chooseFromTray("&Exit");
    }
};

struct Cause {
    const char* name;
    ClockTrouble trouble;
    const char* says; // the sentence of the box that names the cause
    const char* tip;  // the tray icon tip's second line
};

class FailureBoxTest : public PostingReportsTest, public ::testing::WithParamInterface<Cause> {};

TEST_P(FailureBoxTest, NamesTheCauseOnceARunAndTheTipKeepsTelling) {
    const Cause& cause = GetParam();
    clock.refuseSet = true;
    clock.trouble = cause.trouble;
    clock.troubleDetail = "org.example.Error: it says no";
    remedies.offerTurnOff = false;
    remedies.offerJoin = false;
    backend.advance(1000);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TrayIcon->Hint(),
                  std::string("Horavell: +100 ms per 20 min\nLast failed: ") + cause.tip);
    });
    backend.answerMessageBox();
    postTwiceMoreAndExit();

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(clock.setCalls.size(), 3u);
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    const std::string& text = backend.messageBoxes()[0].text;
    EXPECT_THAT(text, StartsWith(std::string(PostFailed) + "\n\n"));
    EXPECT_THAT(text, HasSubstr(cause.says));
    EXPECT_THAT(text, HasSubstr("\n\nThe system said: org.example.Error: it says no"));
    if (cause.trouble != ClockTrouble::NotAuthorized) {
        EXPECT_THAT(text, HasSubstr(TriesAgain));
    }
    EXPECT_EQ(backend.messageBoxes()[0].buttons, MessageBoxButtons::Ok);
    EXPECT_TRUE(remedies.applied.empty());
}

const Cause causes[] = {
    {"AutomaticSync", ClockTrouble::AutomaticSync,
     "Automatic time synchronisation (NTP) is on, and while it is on the system's time service "
     "refuses every change of the clock.",
     "automatic sync on"},
    {"NotAuthorized", ClockTrouble::NotAuthorized,
     "The system did not let you set the clock. Nothing was changed", "not authorised"},
    {"NoRight", ClockTrouble::NoRight, "This account lacks the right to change the system time",
     "no clock right"},
    {"NoAnswer", ClockTrouble::NoAnswer, "The system's time service did not answer in time.",
     "no answer"},
    {"NoService", ClockTrouble::NoService, "The system's time service is not there",
     "no time service"},
    {"NoBus", ClockTrouble::NoBus, "The system's message bus (D-Bus)", "no system bus"},
    {"Rejected", ClockTrouble::Rejected, "The system rejected the time", "time rejected"},
    {"Untold", ClockTrouble::None, "The system did not set the clock.", "not set"},
};
INSTANTIATE_TEST_SUITE_P(Causes, FailureBoxTest, ::testing::ValuesIn(causes), caseName);

TEST_F(PostingReportsTest, EachCauseHasItsOwnBoxButNoneComesOnTopOfAnOpenOne) {
    clock.refuseSet = true;
    clock.trouble = ClockTrouble::NoAnswer;
    backend.advance(1000); // the first posting's box stays open...
    backend.call([&] { clock.trouble = ClockTrouble::NoBus; });
    backend.advance(21 * Minute); // ...over a posting that fails for another cause
    at([&](TMainForm& form) {
        EXPECT_EQ(clock.setCalls.size(), 2u);
        EXPECT_EQ(backend.messageBoxes().size(), 1u);
        EXPECT_THAT(form.TrayIcon->Hint(), HasSubstr("Last failed: no system bus"));
    });
    backend.answerMessageBox();
    backend.advance(21 * Minute); // that cause's box comes at its next posting
    backend.answerMessageBox();
    backend.call([&] { clock.trouble = ClockTrouble::NoAnswer; });
    backend.advance(21 * Minute); // and the first cause has had its box
    chooseFromTray("&Exit");

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(clock.setCalls.size(), 4u);
    ASSERT_EQ(backend.messageBoxes().size(), 2u);
    EXPECT_THAT(backend.messageBoxes()[0].text, HasSubstr("did not answer in time"));
    EXPECT_THAT(backend.messageBoxes()[1].text, HasSubstr("message bus"));
}

TEST_F(PostingReportsTest, AutomaticSyncTurnedOffOnYes) {
    clock.refuseSet = true;
    clock.trouble = ClockTrouble::AutomaticSync;
    backend.advance(1000);
    backend.answerMessageBox(MessageBoxAnswer::Yes);
    backend.answerMessageBox();
    postTwiceMoreAndExit();

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(remedies.applied, std::vector<ClockRemedy>{ClockRemedy::TurnOffAutomaticSync});
    ASSERT_EQ(backend.messageBoxes().size(), 2u);
    const auto& question = backend.messageBoxes()[0];
    EXPECT_EQ(question.buttons, MessageBoxButtons::YesNo);
    EXPECT_THAT(question.text, StartsWith(PostFailed));
    EXPECT_THAT(question.text, HasSubstr(TriesAgain));
    EXPECT_THAT(question.text, HasSubstr("Turn automatic time synchronisation off now"));
    EXPECT_THAT(question.text, HasSubstr("No keeps it on: Horavell then changes nothing while it "
                                         "stays on, without saying so again"));
    EXPECT_EQ(backend.messageBoxes()[1].text,
              "Automatic time synchronisation is off now. Horavell corrects the clock from its "
              "next posting on, in 20 minutes.");
}

TEST_F(PostingReportsTest, AutomaticSyncKeptOnNoSaysNothingMore) {
    clock.refuseSet = true;
    clock.trouble = ClockTrouble::AutomaticSync;
    backend.advance(1000);
    backend.answerMessageBox(MessageBoxAnswer::No);
    postTwiceMoreAndExit();

    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(remedies.applied.empty());
    EXPECT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_FALSE(setting("DateTime", "Last date/time"));
}

// A remedy the system takes its time over (a password prompt) keeps the program going, and a
// refusal says so in the system's words.
TEST_F(PostingReportsTest, ARemedyRefusedAfterAWaitSaysWhy) {
    clock.refuseSet = true;
    clock.trouble = ClockTrouble::AutomaticSync;
    remedies.holdAnswers = true;
    remedies.result = {false, "org.freedesktop.DBus.Error.AccessDenied: no"};
    backend.advance(1000);
    backend.answerMessageBox(MessageBoxAnswer::Yes);
    backend.advance(5000);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.Caption(), "Horavell - 10:00:06 ");
        EXPECT_EQ(backend.messageBoxes().size(), 1u);
    });
    backend.call([&] { remedies.answerHeld(); });
    backend.answerMessageBox();
    chooseFromTray("&Exit");

    EXPECT_EQ(run(), 0);
    ASSERT_EQ(backend.messageBoxes().size(), 2u);
    EXPECT_EQ(backend.messageBoxes()[1].text,
              std::string("Automatic time synchronisation is still on: the system did not turn "
                          "it off. ") +
                  TriesAgain + "\n\nThe system said: org.freedesktop.DBus.Error.AccessDenied: no");
}

TEST_F(PostingReportsTest, APasswordAskedForOffersTheGroupOnceAndJoinsOnYes) {
    clock.trouble = ClockTrouble::PasswordAsked;
    backend.advance(1000);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TrayIcon->Hint(), "Horavell: +100 ms per 20 min\nLast: +100 ms at 10:00:01");
    });
    backend.answerMessageBox(MessageBoxAnswer::Yes);
    backend.answerMessageBox();
    // A refusal later in the run has the same mend, and so no box of its own.
    backend.call([&] {
        clock.refuseSet = true;
        clock.trouble = ClockTrouble::NotAuthorized;
    });
    postTwiceMoreAndExit();

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(remedies.applied, std::vector<ClockRemedy>{ClockRemedy::JoinClockGroup});
    ASSERT_EQ(backend.messageBoxes().size(), 2u);
    const auto& question = backend.messageBoxes()[0];
    EXPECT_EQ(question.buttons, MessageBoxButtons::YesNo);
    EXPECT_THAT(question.text, StartsWith("Horavell corrected the clock, but the system asked for "
                                          "your password to do so, and it will ask again at "
                                          "every posting, every 20 minutes."));
    EXPECT_THAT(question.text, HasSubstr("Members of the group \"horavell\" may set the clock "
                                         "without a password"));
    EXPECT_THAT(question.text, HasSubstr("\n\n    sudo adduser alice horavell\n\n"));
    EXPECT_THAT(question.text, HasSubstr("Add yourself, and only yourself, to the group now?"));
    EXPECT_THAT(backend.messageBoxes()[1].text, StartsWith("You are a member of the group now"));
}

TEST_F(PostingReportsTest, WithoutTheHelperTheBoxGivesTheCommandAlone) {
    clock.refuseSet = true;
    clock.trouble = ClockTrouble::NotAuthorized;
    remedies.offerJoin = false;
    backend.advance(1000);
    backend.answerMessageBox();
    chooseFromTray("&Exit");

    EXPECT_EQ(run(), 0);
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0].buttons, MessageBoxButtons::Ok);
    EXPECT_THAT(backend.messageBoxes()[0].text,
                HasSubstr(std::string(TriesAgain) + "\n\nMembers of the group"));
    EXPECT_THAT(backend.messageBoxes()[0].text, HasSubstr("sudo adduser alice horavell"));
}

TEST_F(PostingReportsTest, WithoutTheGroupTheBoxPointsToTheManual) {
    clock.trouble = ClockTrouble::PasswordAsked;
    remedies.group.clear();
    backend.advance(1000);
    backend.answerMessageBox();
    chooseFromTray("&Exit");

    EXPECT_EQ(run(), 0);
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0].buttons, MessageBoxButtons::Ok);
    EXPECT_THAT(backend.messageBoxes()[0].text,
                HasSubstr("The manual's \"Setting the clock without a password\""));
    EXPECT_TRUE(remedies.applied.empty());
}

TEST_F(PostingReportsTest, TheTipFollowsTheRateInForceAndEachPosting) {
    backend.call([&] { EXPECT_EQ(form().TrayIcon->Hint(), "Horavell: +100 ms per 20 min"); });
    backend.advance(1000);
    chooseFromTray("&Tweak...");
    backend.dragThumb("MainScrollBar", {-1234});
    backend.click("OKBitBtn");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TrayIcon->Hint(),
                  "Horavell: -1234 ms per 20 min\nLast: +100 ms at 10:00:01");
    });
    // The posting adds the rate for the 1201 s since the last one: -1235.03 ms.
    backend.advance(21 * Minute);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TrayIcon->Hint(),
                  "Horavell: -1234 ms per 20 min\nLast: -1235 ms at 10:20:00");
        EXPECT_LE(form.TrayIcon->Hint().size(), 63u);
    });
    chooseFromTray("&Exit");

    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(backend.messageBoxes().empty());
}

} // namespace
} // namespace horavell::test
