// The time-check dialog, opened from the calibration dialog of the running program.
#include "ui/TimeChecks.h"

#include "settings/ValueText.h"
#include "tests/support/NamedCases.h"
#include "tests/unit/ui/ProgramFixture.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Edit.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "toolkit/ListBox.h"
#include "toolkit/ScrollBar.h"
#include "ui/Calibration.h"
#include "ui/TimeChecksText.h"

#include <string>
#include <vector>

namespace horavell::test {
namespace {

constexpr std::int64_t Day = 86'400'000;

class TimeChecksTest : public ProgramTest {
public:
    // From the main window: Calibrate, then Time checks...
    void openTimeChecks() {
        backend.click("CalibrateBitBtn");
        backend.click("TimeChecksButton");
    }
    // Into the field (from Note, where the focus starts) and the true time typed over it, then
    // Enter, which is Note.
    void noteTrueTime(const std::string& text) {
        backend.pressKey(Key::Tab, ssShift);
        backend.typeText(text);
        backend.pressKey(Key::Enter);
    }
    TTimeChecksForm& dialog() { return *form().TimeChecksForm; }
    // A check as the settings file holds it.
    void storeChecks(const std::vector<TimeCheck>& checks) {
        const auto serial = [](std::int64_t ms) {
            return formatReal(static_cast<double>(ms) / Day, '.');
        };
        for (std::size_t i = 0; i < checks.size(); ++i) {
            const std::string n = "Check " + std::to_string(i + 1);
            putSetting("Time checks", n + " PC time", serial(checks[i].pcMs));
            putSetting("Time checks", n + " true time", serial(checks[i].trueMs));
            putSetting("Time checks", n + " posted millisecs", formatReal(checks[i].postedMs, '.'));
        }
        putSetting("Time checks", "Count", std::to_string(checks.size()));
    }
};

std::int64_t march(int day, int hour, int minute, int second) {
    return checkMsOf(makeTime(2026, 3, day, hour, minute, second));
}

// The road of the feature: two checks two days apart on a PC that loses a second a day, the
// rate from them put on the slider exactly, OK, and the rate in the settings file.
TEST_F(TimeChecksTest, TwoChecksGiveTheDriftAndUseThisRatePutsItExactlyOnTheSlider) {
    openTimeChecks();
    at([&](TMainForm& form) {
        ASSERT_NE(form.TimeChecksForm, nullptr);
        EXPECT_EQ(dialog().Caption(), "Horavell - Time checks");
        EXPECT_EQ(backend.activeForm(), &dialog());
        EXPECT_EQ(dialog().TimeEdit->Text(), "10:00:00");
        EXPECT_EQ(dialog().ActiveControl(), dialog().NoteButton);
        EXPECT_FALSE(dialog().UseButton->Enabled());
        EXPECT_FALSE(dialog().RemoveButton->Enabled());
    });
    backend.advance(1000);
    at([&](TMainForm&) { EXPECT_EQ(dialog().TimeEdit->Text(), "10:00:01"); });
    // The PC is 2 s behind the reference. A click into the running time selects it: typing
    // replaces it.
    backend.click("TimeEdit");
    backend.typeText("10:00:03");
    backend.advance(1000);
    at([&](TMainForm&) { EXPECT_EQ(dialog().TimeEdit->Text(), "10:00:03"); });
    backend.pressKey(Key::Enter);
    at([&](TMainForm&) {
        EXPECT_EQ(dialog().CheckListBox->Items(),
                  std::vector<std::string>{"2026-03-05   10:00:02.0   10:00:03   -1.0 s"});
        EXPECT_EQ(dialog().TimeEdit->Text(), "10:00:02");
        EXPECT_EQ(dialog().ResultLabel->Caption(),
                  "Note another check a day or more after the first to see how your clock "
                  "drifts.");
        EXPECT_EQ(setting("Time checks", "Count"), "1");
    });
    backend.pressKey(Key::Escape);
    backend.pressKey(Key::Escape);

    // Two days on, the PC has lost two more seconds.
    at([&](TMainForm&) { clock.utcMs += 2 * Day - 2000; });
    openTimeChecks();
    at([&](TMainForm&) { EXPECT_EQ(dialog().TimeEdit->Text(), "10:00:00"); });
    noteTrueTime("10:00:03");
    at([&](TMainForm&) {
        EXPECT_EQ(dialog().CheckListBox->Items(),
                  (std::vector<std::string>{"2026-03-05   10:00:02.0   10:00:03   -1.0 s",
                                            "2026-03-07   10:00:00.0   10:00:03   -3.0 s"}));
        EXPECT_EQ(
            dialog().ResultLabel->Caption(),
            "Without correction your computer's clock loses 1.00 s a day (+/- 0.35 s a day, 2 "
            "checks over 2 days). The rate that corrects it: 13.889 ms every 20 minutes. Not "
            "enough checks yet: note more on later days, until the rate is known to within "
            "a step of the slider.");
        EXPECT_TRUE(dialog().UseButton->Enabled());
    });
    backend.click("UseButton");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TimeChecksForm, nullptr);
        EXPECT_EQ(form.CalibrationForm, nullptr);
        EXPECT_EQ(backend.activeForm(), &form);
        EXPECT_EQ(form.MainScrollBar->Position(), 14);
        EXPECT_EQ(form.state().SliderTweak, CalibrationToTweak(true, 1, true, 1, true));
        EXPECT_EQ(form.state().AppliedTweak, 0.0);
        EXPECT_EQ(form.TextLabel->Caption(),
                  "With OK, your computer's time will run 0.0012% faster than usual.");
        EXPECT_EQ(backend.announcements().back(), form.TextLabel->Caption());
    });
    backend.click("OKBitBtn");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TextLabel->Caption(),
                  "Your computer's time will run 0.0012% faster than usual.");
    });
    chooseFromTray("&Exit");
    run();
    EXPECT_TRUE(backend.messageBoxTexts().empty());
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "13.8888888888889");
    EXPECT_EQ(setting("Time checks", "Count"), "2");
    // The calibration entries are not the source of this rate and stay as they were.
    EXPECT_EQ(setting("Calib. Dlg", "Drift"), "0");
}

// Cancel leaves the rate, the slider and the calibration alone; the checks noted are kept.
TEST_F(TimeChecksTest, CancelChangesNothingButKeepsTheChecksNoted) {
    putSetting("DateTime", "Tweak millisecs", "12.7");
    storeChecks({{march(3, 10, 0, 0), march(3, 10, 0, 1), 0.0}});
    openTimeChecks();
    noteTrueTime("10:00:04");
    at([&](TMainForm&) { EXPECT_TRUE(dialog().UseButton->Enabled()); });
    backend.click("CancelBitBtn");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TimeChecksForm, nullptr);
        ASSERT_NE(form.CalibrationForm, nullptr);
        EXPECT_EQ(backend.activeForm(), form.CalibrationForm);
        EXPECT_EQ(form.state().SliderTweak, 12.7);
        EXPECT_EQ(form.state().TimeChecks.checks.size(), 2u);
    });
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();
    run();
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "12.7");
    EXPECT_EQ(setting("Time checks", "Count"), "2");
}

// The sentence tells the measured rate as not in force yet only until the user moves the slider:
// the rate is the user's own then.
TEST_F(TimeChecksTest, AMeasuredRateMovedOnTheSliderIsToldAsUsual) {
    storeChecks({{march(3, 10, 0, 0), march(3, 10, 0, 0), 0.0},
                 {march(4, 10, 0, 0), march(4, 10, 0, 1), 0.0}});
    openTimeChecks();
    backend.click("UseButton");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TextLabel->Caption(),
                  "With OK, your computer's time will run 0.0012% faster than usual.");
    });
    backend.scroll("MainScrollBar", ScrollCode::LineRight);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().SliderTweak, 15.0);
        EXPECT_EQ(form.TextLabel->Caption(),
                  "Your computer's time will run 0.0013% faster than usual.");
    });
    backend.clickCloseBox();
    run();
}

// The corrections posted between two checks are taken out of the drift: the second check
// records them, and each posting's record keeps their sum in the file.
TEST_F(TimeChecksTest, ACheckRecordsTheCorrectionsPostedSinceTheFirst) {
    putSetting("DateTime", "Tweak millisecs", "100");
    openTimeChecks();
    noteTrueTime("10:00:00");
    backend.advance(16 * Minute); // 21 minutes since the boot: one posting of 100 ms
    noteTrueTime("10:16:00");
    at([&](TMainForm& form) {
        const TimeCheckLog& log = form.state().TimeChecks;
        ASSERT_EQ(log.checks.size(), 2u);
        EXPECT_EQ(log.checks[0].postedMs, 0.0);
        EXPECT_EQ(log.checks[1].postedMs, 100.0);
        EXPECT_EQ(log.checks[1].pcMs - log.checks[1].trueMs, 100);
        EXPECT_EQ(ownOffsetMs(log.checks[1]), 0.0);
        EXPECT_EQ(setting("Time checks", "Posted millisecs"), "100");
    });
    backend.pressKey(Key::Escape);
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();
    run();
    EXPECT_EQ(setting("Time checks", "Check 2 posted millisecs"), "100");
}

// A mistyped check is marked in the list; selected and removed, it leaves the fit and the file.
TEST_F(TimeChecksTest, AMistypedCheckIsMarkedAndRemoved) {
    storeChecks({{march(1, 10, 0, 0), march(1, 10, 0, 0), 0.0},
                 {march(2, 10, 0, 0), march(2, 10, 1, 1), 0.0}, // a minute mistyped
                 {march(3, 10, 0, 0), march(3, 10, 0, 2), 0.0},
                 {march(4, 10, 0, 0), march(4, 10, 0, 3), 0.0}});
    openTimeChecks();
    at([&](TMainForm&) {
        const std::vector<std::string>& lines = dialog().CheckListBox->Items();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], "2026-03-02   10:00:00.0   10:01:01   -61.0 s   far off the line: "
                            "mistyped?");
        EXPECT_NE(dialog().ResultLabel->Caption().find("probably mistyped"), std::string::npos);
        dialog().CheckListBox->Select(1);
        EXPECT_TRUE(dialog().RemoveButton->Enabled());
    });
    backend.click("RemoveButton");
    at([&](TMainForm&) {
        EXPECT_EQ(dialog().CheckListBox->Items().size(), 3u);
        EXPECT_EQ(dialog().CheckListBox->ItemIndex(), -1);
        EXPECT_FALSE(dialog().RemoveButton->Enabled());
        EXPECT_EQ(dialog().ActiveControl(), dialog().CheckListBox);
        EXPECT_EQ(
            dialog().ResultLabel->Caption(),
            "Without correction your computer's clock loses 1.00 s a day (+/- 0.23 s a day, 3 "
            "checks over 3 days). The rate that corrects it: 13.889 ms every 20 minutes. Not "
            "enough checks yet: note more on later days, until the rate is known to within "
            "a step of the slider.");
        EXPECT_EQ(setting("Time checks", "Count"), "3");
        EXPECT_EQ(setting("Time checks", "Check 2 true time"),
                  formatReal(march(3, 10, 0, 2) / double(Day), '.'));
        EXPECT_FALSE(setting("Time checks", "Check 4 PC time")) << "the section is written whole";
    });
    backend.pressKey(Key::Escape);
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();
    run();
}

// A time that is not one gives the error box; nothing is noted and the field keeps the text.
TEST_F(TimeChecksTest, ATypedTextThatIsNoTimeIsRefused) {
    openTimeChecks();
    noteTrueTime("10:61:00");
    backend.answerMessageBox();
    at([&](TMainForm& form) {
        EXPECT_TRUE(form.state().TimeChecks.checks.empty());
        EXPECT_EQ(dialog().TimeEdit->Text(), "10:61:00");
        EXPECT_FALSE(setting("Time checks", "Count"));
    });
    backend.pressKey(Key::Escape);
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();
    run();
    EXPECT_EQ(backend.messageBoxTexts(),
              std::vector<std::string>{
                  "'10:61:00' is not a valid time; type it as 14:05:30 or 2026-01-01 14:05:30."});
}

// The time server's check: the field offers the system's server, the answer comes while the
// dialog goes on, the check is noted with the server's precision and kept with its server; the
// picture then shows it. The clock is not set.
TEST_F(TimeChecksTest, ATimeServersCheckIsNotedWithItsPrecisionAndNeverSetsTheClock) {
    timeServers.servers = {"ntp.example.org", "ntp2.example.org"};
    openTimeChecks();
    at([&](TMainForm&) {
        EXPECT_EQ(dialog().ServerEdit->Text(), "ntp.example.org");
        EXPECT_FALSE(dialog().DailyCheckBox->Checked());
        EXPECT_EQ(dialog().ScaleLabel->Caption(), "");
    });
    backend.click("ServerButton");
    at([&](TMainForm&) {
        ASSERT_EQ(timeServers.exchanges.size(), 1u);
        EXPECT_FALSE(dialog().ServerButton->Enabled());
    });
    // 1.5 s later the answer: the server is 2.5 s ahead of the PC, 40 ms there and back.
    backend.advance(1000);
    backend.call([&] {
        FakeTimeServer::Exchange& exchange = timeServers.exchanges.back();
        const double pcUnixMs = static_cast<double>(clock.utcMs - 25'569 * Day);
        exchange.reply = FakeTimeServer::answer(exchange.request, pcUnixMs, 2500.0, 40.0);
    });
    backend.makeReady(FakeTimeServer::handleOf(0));
    at([&](TMainForm& form) {
        const std::vector<TimeCheck>& checks = form.state().TimeChecks.checks;
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].trueMs - checks[0].pcMs, 2500);
        EXPECT_NEAR(checks[0].errorMs, 20.0, 1e-3);
        EXPECT_EQ(checks[0].server, "ntp.example.org");
        EXPECT_TRUE(dialog().ServerButton->Enabled());
        EXPECT_EQ(dialog().CheckListBox->Items().at(0).find("   server") != std::string::npos,
                  true);
        EXPECT_EQ(setting("Time checks", "Check 1 server"), "ntp.example.org");
        EXPECT_EQ(setting("Time checks", "Server"), "ntp.example.org");
        EXPECT_FALSE(dialog().DriftImage->Picture().empty());
        EXPECT_EQ(dialog().DriftImage->AccessibleName(),
                  "Picture of the clock's drift: 1 check, no drift yet");
        EXPECT_EQ(dialog().ScaleLabel->Caption().rfind("Own offset: top +", 0), 0u);
    });
    backend.click("DailyCheckBox");
    at([&](TMainForm&) { EXPECT_EQ(setting("Time checks", "Daily server check"), "1"); });
    backend.clickCloseBox();
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();
    run();
    EXPECT_TRUE(clock.setCalls.empty());
    EXPECT_TRUE(backend.messageBoxTexts().empty());
}

// A server that gives no answer, or a name that is none: the message, no check, and the button
// ready for the next try.
TEST_F(TimeChecksTest, AServerWithoutAGoodAnswerIsAMessageAndNoCheck) {
    openTimeChecks();
    backend.click("ServerEdit");
    backend.typeText("ntp.example.org");
    backend.click("ServerButton");
    backend.advance(5000);
    backend.answerMessageBox();
    backend.call([&] { dialog().ServerEdit->setText(""); });
    backend.click("ServerButton");
    backend.answerMessageBox();
    at([&](TMainForm& form) {
        EXPECT_TRUE(form.state().TimeChecks.checks.empty());
        EXPECT_TRUE(dialog().ServerButton->Enabled());
        EXPECT_TRUE(timeServers.exchanges.at(0).dropped);
    });
    backend.clickCloseBox();
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();
    run();
    EXPECT_EQ(backend.messageBoxTexts(),
              (std::vector<std::string>{
                  "The time server ntp.example.org did not answer within 5 seconds.",
                  "Type the name of a time server first, such as ntp.example.org."}));
}

// Once a day, where the user asked for it, the program checks with the time server by itself:
// the check is noted without a word, and the user is told once a run when the checks then give
// a rate other than the one in force. A server that does not answer is tried again a day later.
TEST_F(TimeChecksTest, TheDailyServerCheckNotesItselfAndTellsOnceOfAnotherRate) {
    // Two hand checks two days apart of a PC that loses a second a day; no rate in force.
    storeChecks({{march(1, 10, 0, 0), march(1, 10, 0, 0), 0.0},
                 {march(3, 10, 0, 0), march(3, 10, 0, 2), 0.0}});
    putSetting("Time checks", "Server", "ntp.example.org");
    putSetting("Time checks", "Daily server check", "1");
    const auto answer = [this](double aheadMs) {
        backend.call([this, aheadMs] {
            FakeTimeServer::Exchange& exchange = timeServers.exchanges.back();
            const double pcUnixMs = static_cast<double>(clock.utcMs - 25'569 * Day);
            exchange.reply = FakeTimeServer::answer(exchange.request, pcUnixMs, aheadMs, 30.0);
        });
    };
    backend.advance(1000); // the first tick asks
    at([&](TMainForm&) { ASSERT_EQ(timeServers.exchanges.size(), 1u); });
    answer(4000.0); // two days on, 4 s behind: the same drift
    backend.makeReady(FakeTimeServer::handleOf(0));
    backend.answerMessageBox();
    at([&](TMainForm& form) {
        ASSERT_EQ(form.state().TimeChecks.checks.size(), 3u);
        EXPECT_EQ(form.state().TimeChecks.checks[2].server, "ntp.example.org");
        EXPECT_EQ(setting("Time checks", "Count"), "3");
    });
    // The next day: a server that gives no answer, then one that does, a day after that.
    backend.advance(Day);
    backend.advance(5000);
    backend.advance(Day);
    answer(6000.0);
    backend.makeReady(FakeTimeServer::handleOf(2));
    at([&](TMainForm& form) {
        EXPECT_EQ(timeServers.exchanges.size(), 3u);
        EXPECT_EQ(form.state().TimeChecks.checks.size(), 4u);
    });
    backend.clickCloseBox();
    run();
    ASSERT_EQ(backend.messageBoxTexts().size(), 1u);
    EXPECT_EQ(backend.messageBoxTexts()[0].rfind(
                  "The time checks, with today's from the time server, now give a rate of 13.", 0),
              0u);
}

TEST_F(TimeChecksTest, NoDailyServerCheckUnlessTheUserAskedForIt) {
    timeServers.servers = {"ntp.example.org"};
    backend.advance(3 * Day);
    backend.clickCloseBox();
    run();
    EXPECT_TRUE(timeServers.exchanges.empty());
}

// A damaged section is said so in the dialog, and not written over until a check is noted.
TEST_F(TimeChecksTest, ADamagedSectionIsToldAndReplacedOnlyByANewCheck) {
    putSetting("Time checks", "Count", "x");
    backend.answerMessageBox(); // the load's error at start
    openTimeChecks();
    at([&](TMainForm&) {
        EXPECT_EQ(dialog().ResultLabel->Caption(),
                  "The time checks in the settings file could not be read ('x' is not a valid "
                  "integer value); a new check replaces them.");
    });
    backend.pressKey(Key::Escape);
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();
    run();
    EXPECT_EQ(setting("Time checks", "Count"), "x");
    EXPECT_EQ(backend.messageBoxTexts(),
              std::vector<std::string>{"'x' is not a valid integer value."});
}

struct AbsurdValue {
    std::string name, key, value, message;
};

class AbsurdCheckTest : public TimeChecksTest, public testing::WithParamInterface<AbsurdValue> {};

// Values no run of the program writes (beyond the calendar, or a posted sum beyond any the
// program could post) are a damaged section: the dialog still opens, says so, and a new check
// replaces them.
TEST_P(AbsurdCheckTest, IsADamagedSectionAndTheDialogStillOpens) {
    const AbsurdValue& c = GetParam();
    storeChecks({{march(1, 10, 0, 0), march(1, 10, 0, 0), 0.0},
                 {march(3, 10, 0, 0), march(3, 10, 0, 2), 0.0}});
    putSetting("Time checks", c.key, c.value);
    backend.answerMessageBox(); // the load's error at start
    openTimeChecks();
    at([&](TMainForm&) {
        EXPECT_EQ(dialog().ResultLabel->Caption(),
                  "The time checks in the settings file could not be read (" + c.message +
                      "); a new check replaces them.");
    });
    noteTrueTime("10:00:00");
    at([&](TMainForm&) { EXPECT_EQ(setting("Time checks", "Count"), "1"); });
    backend.pressKey(Key::Escape);
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();
    run();
    EXPECT_FALSE(setting("Time checks", "Check 2 PC time"));
}

INSTANTIATE_TEST_SUITE_P(Values, AbsurdCheckTest,
                         testing::Values(AbsurdValue{"PostedSum", "Check 2 posted millisecs",
                                                     "1e308", "'1e308' is not a valid posted sum"},
                                         AbsurdValue{"DateBeyondTheCalendar", "Check 1 PC time",
                                                     "1e11", "'1e11' is not a valid date and time"},
                                         AbsurdValue{"DateBeforeTheCalendar", "Check 2 true time",
                                                     "-693594",
                                                     "'-693594' is not a valid date and time"}),
                         caseName);

} // namespace
} // namespace horavell::test
