// The program from its entry: start-up, the first display, the ways it ends, and the road of one
// correction, driven as a user would drive it.
#include "core/Errors.h"
#include "tests/support/CalibrationEntries.h"
#include "tests/support/DefaultSettingsFile.h"
#include "tests/unit/ui/ProgramFixture.h"
#include "toolkit/Label.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/Timer.h"

#include <functional>
#include <ostream>

namespace horavell::test {
namespace {

using test::operator<<;

std::string timeOfDay(const SystemTime& t) {
    const auto twoDigits = [](unsigned value) {
        return std::string(value < 10 ? "0" : "") + std::to_string(value);
    };
    const std::string ms = std::to_string(1000 + t.wMilliseconds).substr(1);
    return twoDigits(t.wHour) + ":" + twoDigits(t.wMinute) + ":" + twoDigits(t.wSecond) + "." + ms;
}

using HoravellTest = ProgramTest;

TEST_F(HoravellTest, StartsTitledShowsTheClockFromTheFirstTickAndEndsWithExitCodeZero) {
    at([&](TMainForm& form) {
        EXPECT_EQ(backend.applicationWindowState().title, "Horavell");
        EXPECT_EQ(form.Caption(), "Horavell");
        EXPECT_EQ(form.state().ProgramDir, "C:\\Tools\\");
        EXPECT_EQ(form.application().HelpFile(), "C:\\Tools\\Horavell.hlp");
        EXPECT_EQ(form.state().CaptionSuffix, " ");
        EXPECT_TRUE(form.MainTimer->running());
        EXPECT_EQ(form.MainTimer->Interval(), 1000u);
        EXPECT_EQ(backend.hintStyle().pauseMs, 1200);
        EXPECT_EQ(backend.hintStyle().color, Color::Window);
        EXPECT_FALSE(shell.iconShown());
    });
    backend.advance(999);
    at([&](TMainForm& form) { EXPECT_EQ(form.Caption(), "Horavell"); });
    backend.advance(1);
    at([&](TMainForm& form) { EXPECT_EQ(form.Caption(), "Horavell - 10:00:01 "); });
    backend.advance(1000);
    at([&](TMainForm& form) { EXPECT_EQ(form.Caption(), "Horavell - 10:00:02 "); });
    backend.clickCloseBox();

    EXPECT_EQ(run(), 0);
    // The icon was made with the application's title as its tip: the title came first.
    ASSERT_FALSE(shell.requests.empty());
    EXPECT_EQ(shell.requests.front().tip, "Horavell");
    EXPECT_TRUE(backend.messageBoxes().empty());
}

struct ProgramPlace {
    const char* programFile;
    const char* separators;
    const char* programDir;
};

std::ostream& operator<<(std::ostream& out, const ProgramPlace& row) {
    return out << shownText(row.programFile);
}

class ProgramDirTest : public ProgramTest, public ::testing::WithParamInterface<ProgramPlace> {};

TEST_P(ProgramDirTest, TheSettingsAndTheHelpFileLieBesideTheProgram) {
    programFiles.path = GetParam().programFile;
    programFiles.separators = GetParam().separators;
    const std::string dir = GetParam().programDir;
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().ProgramDir, dir);
        EXPECT_EQ(form.application().HelpFile(), dir + "Horavell.hlp");
    });
    backend.clickCloseBox();
    run();
    EXPECT_TRUE(store.exists(dir + "Horavell.ini"));
}

const ProgramPlace programPlaces[] = {
    {"C:\\Tools\\clock.exe", "\\:", "C:\\Tools\\"},
    {"D:clock.exe", "\\:", "D:"},
    {"/opt/horavell/horavell", "/", "/opt/horavell/"},
};
INSTANTIATE_TEST_SUITE_P(Paths, ProgramDirTest, ::testing::ValuesIn(programPlaces));

TEST_F(HoravellTest, AFirstRunWithoutSettingsTakesTheDefaultsAndItsCloseCreatesTheFile) {
    at([&](TMainForm& form) {
        const CorrectionState& state = form.state();
        EXPECT_EQ(state.AppliedTweak, 0.0);
        EXPECT_EQ(state.LastPostTime, 0.0);
        EXPECT_EQ(form.MainScrollBar->Position(), 0);
        EXPECT_EQ(calibrationOf(state), DefaultCalibration);
        EXPECT_TRUE(form.DisplayHintsItm->Checked());
        EXPECT_FALSE(form.AutoClosedownItm->Checked());
        EXPECT_FALSE(form.MinimizeItm->Checked());
        EXPECT_TRUE(form.ShowHint());
        EXPECT_FALSE(store.exists(IniPath));
    });
    backend.clickCloseBox();
    run();
    EXPECT_EQ(store.writes, defaultSettingsWrites(IniPath));
}

// A second start on a settings file that a running copy holds asks that copy to come up and ends
// at once: nothing shown, the file neither read nor written.
TEST_F(HoravellTest, ASecondStartOnTheSameSettingsFileEndsAndCallsTheRunningCopyUp) {
    instance.heldByAnother = {IniPath};
    putSetting("DateTime", "Tweak millisecs", "69");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(instance.claims, std::vector<std::string>{IniPath});
    EXPECT_EQ(instance.shownByAnother, 1);
    EXPECT_EQ(backend.mainForm, nullptr) << "no window was shown";
    EXPECT_EQ(store.commits, 0);
    for (const auto& request : shell.requests)
        EXPECT_NE(request.message, ShellMessage::Add) << "no icon was shown";
}

// The running copy, asked by a later start: from the notification area it comes back as Tweak...
// brings it; on the screen it stays as it is, the slider where the user left it.
TEST_F(HoravellTest, ALaterStartBringsTheRunningCopyUpFromTheNotificationArea) {
    putSetting("DateTime", "Tweak millisecs", "69");
    backend.dragThumb("MainScrollBar", {40, 100});
    at([&](TMainForm& form) {
        instance.showRequested();
        EXPECT_TRUE(backend.applicationWindowState().visible);
        EXPECT_EQ(form.state().SliderTweak, 100.0);
    });
    backend.click("CancelBitBtn");
    at([&](TMainForm& form) {
        EXPECT_FALSE(backend.applicationWindowState().visible);
        instance.showRequested();
        EXPECT_TRUE(backend.applicationWindowState().visible);
        EXPECT_EQ(form.MainScrollBar->Position(), 69);
    });
    backend.clickCloseBox();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(instance.claims, std::vector<std::string>{IniPath});
}

TEST_F(HoravellTest, TheRoadOfOneCorrection) {
    backend.click("CancelBitBtn");
    // 1. The icon's menu brings the window back with the rate in force on the slider.
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        EXPECT_TRUE(backend.applicationWindowState().visible);
        EXPECT_EQ(form.MainScrollBar->Position(), 0);
    });
    // 2. The slider's rate and its sentence follow the thumb.
    backend.dragThumb("MainScrollBar", {40, 100});
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().SliderTweak, 100.0);
        EXPECT_EQ(form.TextLabel->Caption(),
                  "Your computer's time will run 0.0083% faster than usual.");
        EXPECT_EQ(form.state().AppliedTweak, 0.0);
    });
    // 3. OK puts it in force and the program goes back into the notification area.
    backend.click("OKBitBtn");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().AppliedTweak, 100.0);
        EXPECT_FALSE(backend.applicationWindowState().visible);
        EXPECT_TRUE(shell.iconShown());
    });
    // 4. Once more than 20 minutes of tick count have passed since start-up (the system was up
    // 5 minutes then), the tick adds the rate to the clock and records the posting.
    backend.advance(15 * Minute);
    at([&](TMainForm&) {
        EXPECT_TRUE(clock.setCalls.empty());
        EXPECT_FALSE(setting("DateTime", "Last date/time"));
    });
    backend.advance(1000);
    at([&](TMainForm&) {
        ASSERT_EQ(clock.setCalls.size(), 1u);
        EXPECT_EQ(timeOfDay(clock.setCalls[0]), "09:15:01.100");
        EXPECT_TRUE(setting("DateTime", "Last date/time"));
    });
    // 5. Exit saves the rate in force and ends the program.
    chooseFromTray("&Exit");

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "100");
    EXPECT_FALSE(shell.iconShown());
}

// A PC started with a dead clock battery, its date mended since: the last posting on record is
// years old, and its catch-up is asked in a Yes/No box. Yes moves the clock; No moves nothing and
// records now as the last posting.
class OldLastPostingTest : public ProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OldLastPostingTest, ItsCatchUpIsAskedFirst) {
    const bool yes = GetParam();
    clock.tickCount = 120 * Minute;
    putSetting("DateTime", "Last date/time", "36526"); // 1 January 2000
    putSetting("DateTime", "Tweak millisecs", "100");
    backend.advance(1000);
    backend.answerMessageBox(yes ? MessageBoxAnswer::Yes : MessageBoxAnswer::No);
    at([&](TMainForm&) {
        ASSERT_EQ(backend.messageBoxes().size(), 1u);
        const auto& box = backend.messageBoxes().back();
        EXPECT_EQ(box.title, "Horavell");
        EXPECT_EQ(box.buttons, MessageBoxButtons::YesNo);
        EXPECT_EQ(box.text.rfind("Horavell would move the clock forward by 19.1 hours to make up "
                                 "for the time since its last posting, on 2000-01-01 at ",
                                 0),
                  0u)
            << box.text;
        EXPECT_EQ(clock.setCalls.size(), yes ? 1u : 0u);
        EXPECT_NE(setting("DateTime", "Last date/time"), "36526");
    });
    backend.clickCloseBox();
    EXPECT_EQ(run(), 0);
}
INSTANTIATE_TEST_SUITE_P(Answers, OldLastPostingTest, ::testing::Bool());

TEST_F(HoravellTest, RestoringFromTheTrayNeitherReloadsTheSettingsNorRestartsTheTimer) {
    putSetting("DateTime", "Tweak millisecs", "100");
    backend.click("CancelBitBtn");
    at([&](TMainForm&) { putSetting("DateTime", "Tweak millisecs", "200"); });
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().AppliedTweak, 100.0);
        EXPECT_EQ(form.MainScrollBar->Position(), 100);
        EXPECT_EQ(backend.timerCount(), 1u);
    });
    backend.clickCloseBox();
    run();
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "100");
}

// Every orderly end takes the same road: the settings are saved and the loop ends.
struct CloseRoad {
    const char* name;
    std::function<void(ProgramTest&)> close;
};

class CloseRoadTest : public ProgramTest, public ::testing::WithParamInterface<CloseRoad> {};

TEST_P(CloseRoadTest, SavesTheRateInForceAndEnds) {
    backend.dragThumb("MainScrollBar", {250});
    backend.pressKey(Key::Enter);
    chooseFromTray("&Tweak...");
    backend.dragThumb("MainScrollBar", {300});
    GetParam().close(*this);

    EXPECT_EQ(run(), 0);
    // A rate left on the slider without OK is not saved.
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "250");
    EXPECT_FALSE(shell.iconShown());
    EXPECT_TRUE(backend.messageBoxes().empty());
}

const CloseRoad closeRoads[] = {
    {"CloseBox", [](ProgramTest& t) { t.backend.clickCloseBox(); }},
    {"AltF4", [](ProgramTest& t) { t.backend.pressKey(Key::F4, ssAlt); }},
    {"TaskbarClose", [](ProgramTest& t) { t.backend.closeFromTaskbar(); }},
    {"ExitWhileMinimised",
     [](ProgramTest& t) {
         t.backend.click("CancelBitBtn");
         t.chooseFromTray("&Exit");
     }},
};
INSTANTIATE_TEST_SUITE_P(Roads, CloseRoadTest, ::testing::ValuesIn(closeRoads), caseName);

TEST_F(HoravellTest, AutoClosedownEndsTheProgramAfterARegularPosting) {
    putSetting("Options", "Auto Closedown", "1");
    putSetting("DateTime", "Tweak millisecs", "-50");
    // No more steps: the program must end by itself.
    backend.advance(20 * Minute);

    EXPECT_EQ(run(), 0);
    ASSERT_EQ(clock.setCalls.size(), 1u);
    EXPECT_EQ(timeOfDay(clock.setCalls[0]), "09:15:00.950");
    EXPECT_TRUE(setting("DateTime", "Last date/time"));
    EXPECT_EQ(setting("Options", "Auto Closedown"), "1");
}

TEST_F(HoravellTest, MinimizeOnRunHidesTheProgramOnTheFirstTick) {
    putSetting("Options", "Minimize on Run", "1");
    at([&](TMainForm&) { EXPECT_TRUE(backend.applicationWindowState().visible); });
    backend.advance(1000);
    at([&](TMainForm&) {
        EXPECT_FALSE(backend.applicationWindowState().visible);
        EXPECT_TRUE(shell.iconShown());
    });
    chooseFromTray("&Exit");
    EXPECT_EQ(run(), 0);
}

TEST_F(HoravellTest, AnUnwritableSettingsFileKeepsTheProgramRunningAtEveryClose) {
    store.readOnly.insert(IniPath);
    backend.clickCloseBox();
    backend.answerMessageBox();
    backend.pressKey(Key::F4, ssAlt);
    backend.answerMessageBox();
    backend.advance(1000);
    at([&](TMainForm& form) { EXPECT_EQ(form.Caption(), "Horavell - 10:00:01 "); });
    // The session's end still ends it, quietly.
    backend.endSession();

    EXPECT_EQ(run(), 0);
    ASSERT_EQ(backend.messageBoxes().size(), 2u);
    for (const auto& box : backend.messageBoxes()) {
        EXPECT_EQ(box.title, "Horavell");
        EXPECT_EQ(box.text, "Unable to write to C:\\Tools\\Horavell.ini.");
        EXPECT_EQ(box.icon, MessageBoxIcon::Error);
    }
    EXPECT_FALSE(store.exists(IniPath));
    EXPECT_FALSE(shell.iconShown());
}

TEST_F(HoravellTest, TheSessionsEndSavesTheRateAppliedWithoutAnyDialog) {
    putSetting("DateTime", "Tweak millisecs", "20");
    backend.dragThumb("MainScrollBar", {300});
    backend.click("OKBitBtn");
    backend.endSession();

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "300");
    EXPECT_TRUE(backend.messageBoxes().empty());
    EXPECT_FALSE(shell.iconShown());
}

// A first display that fails: one error box just before the window is shown, then a window
// whose caption keeps "Horavell" and that posts nothing, while the slider and the dialogs work.
struct FailedStart {
    const char* name;
    std::function<void(ProgramTest&)> arrange;
    const char* message;
};

class FailedStartTest : public ProgramTest, public ::testing::WithParamInterface<FailedStart> {};

TEST_P(FailedStartTest, ReportsOnceAndRunsWithoutTheTick) {
    GetParam().arrange(*this);
    backend.answerMessageBox();
    backend.advance(21 * Minute);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.Caption(), "Horavell");
        EXPECT_TRUE(clock.setCalls.empty());
    });
    backend.dragThumb("MainScrollBar", {-69});
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TextLabel->Caption(),
                  "Your computer's time will run 0.0058% slower than usual.");
    });
    backend.click("CalibrateBitBtn");
    at([&](TMainForm& form) { EXPECT_NE(form.CalibrationForm, nullptr); });
    backend.pressKey(Key::Escape);
    backend.clickCloseBox();

    EXPECT_EQ(run(), 0);
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0].text, GetParam().message);
    EXPECT_EQ(backend.messageBoxes()[0].icon, MessageBoxIcon::Error);
}

const FailedStart failedStarts[] = {
    {"RealThatIsNoNumber",
     [](ProgramTest& t) { t.putSetting("DateTime", "Last date/time", "noon"); },
     "'noon' is not a valid floating point value."},
    {"RateBeyondTheLargest",
     [](ProgramTest& t) { t.putSetting("DateTime", "Tweak millisecs", "1E20"); },
     "'1E20' is beyond the largest rate, 50000 ms."},
    {"NoTimerToGive", [](ProgramTest& t) { t.backend.setTimerLimit(0); },
     "Not enough timers available."},
};
INSTANTIATE_TEST_SUITE_P(Causes, FailedStartTest, ::testing::ValuesIn(failedStarts), caseName);

TEST_F(HoravellTest, AnErrorWhileTheWindowIsMadeIsReportedAndTheProgramRunsAllTheSame) {
    struct UnknownPlace : FakeProgramFiles {
        std::string programFilePath() override {
            throw horavell::Error("The program file is gone");
        }
    } unknownPlace;
    Ports failingPorts{clock, store,    locale,   unknownPlace, shell,     osVersion,
                       help,  remedies, instance, timeServers,  saveSignal};
    backend.answerMessageBox();
    backend.advance(1000);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().ProgramDir, "");
        EXPECT_EQ(form.application().HelpFile(), "");
        EXPECT_EQ(form.Caption(), "Horavell - 10:00:01 ");
    });
    backend.clickCloseBox();

    EXPECT_EQ(runHoravell(backend, failingPorts), 0);
    EXPECT_EQ(backend.messageBoxTexts(), std::vector<std::string>{"The program file is gone."});
    EXPECT_TRUE(store.exists("Horavell.ini"));
}

TEST_F(HoravellTest, TheLocaleIsTakenAtStartAndAgainWhenTheDesktopAnnouncesAChange) {
    locale.settings.decimalSeparator = ',';
    backend.dragThumb("MainScrollBar", {100});
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TextLabel->Caption(),
                  "Your computer's time will run 0,0083% faster than usual.");
        locale.settings.decimalSeparator = '.';
        locale.settings.twelveHourClock = true;
    });
    backend.changeSettings();
    backend.dragThumb("MainScrollBar", {101, 100});
    backend.advance(1000);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.TextLabel->Caption(),
                  "Your computer's time will run 0.0083% faster than usual.");
        EXPECT_EQ(form.Caption(), "Horavell - 10:00:01 am ");
    });
    backend.clickCloseBox();
    run();
}

} // namespace
} // namespace horavell::test
