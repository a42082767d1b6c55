// The notification-area icon's menu: its items and what each one does.
#include "tests/unit/ui/ProgramFixture.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Label.h"
#include "toolkit/Menu.h"
#include "toolkit/ScrollBar.h"
#include "ui/About.h"
#include "ui/Calibration.h"

#include <functional>
#include <ostream>

namespace horavell::test {
namespace {

using test::operator<<;

using TrayMenuTest = ProgramTest;

TEST_F(TrayMenuTest, OpensAtTheCursorWithSevenItemsInThreeColumnsAndTheOptionsChecked) {
    using Item = HeadlessBackend::MenuItemRecord;
    const auto items = [](bool hints, bool closedown, bool minimize) {
        return std::vector<Item>{
            {"&Tweak...", false, false},
            {"&Display Hints", hints, false},
            {"Auto &Closedown", closedown, false},
            {"&Minimize on Run", minimize, false},
            {"&Help...", false, true},
            {"&About", false, false},
            {"&Exit", false, true},
        };
    };
    backend.click("CancelBitBtn");
    backend.setCursorPos({900, 750});
    rightClickTrayIcon();
    backend.dismissMenu();
    chooseFromTray("&Display Hints");
    chooseFromTray("Auto &Closedown");
    chooseFromTray("&Minimize on Run");
    rightClickTrayIcon();
    backend.dismissMenu();
    chooseFromTray("&Exit");
    run();

    const auto& menus = backend.menus();
    ASSERT_EQ(menus.size(), 6u);
    EXPECT_EQ(menus[0].at, (Point{900, 750}));
    const auto sameItems = [](const std::vector<Item>& a, const std::vector<Item>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].caption != b[i].caption || a[i].checked != b[i].checked ||
                a[i].columnBreak != b[i].columnBreak)
                return false;
        return true;
    };
    EXPECT_TRUE(sameItems(menus[0].items, items(true, false, false)));
    EXPECT_TRUE(sameItems(menus[4].items, items(false, true, true)));
    EXPECT_EQ(setting("Options", "Display Hints"), "0");
    EXPECT_EQ(setting("Options", "Auto Closedown"), "1");
    EXPECT_EQ(setting("Options", "Minimize on Run"), "1");
}

TEST_F(TrayMenuTest, ARightClickWhileTheWindowIsShownOpensNoMenu) {
    rightClickTrayIcon();
    backend.clickCloseBox();
    run();
    EXPECT_TRUE(backend.menus().empty());
}

// A stored rate, placed on the slider at start and by Tweak... at the nearest position, its exact
// rate kept as the slider's rate; OK with the slider untouched leaves the rate in force as it was.
struct StoredRate {
    const char* stored;
    int position;
    double sliderTweak;
    const char* sentence;
    bool pressOK;
    const char* saved;
};

std::ostream& operator<<(std::ostream& out, const StoredRate& row) {
    return out << "stored " << row.stored << (row.pressOK ? ", then OK" : ", then closed");
}

class TweakTest : public ProgramTest, public ::testing::WithParamInterface<StoredRate> {};

TEST_P(TweakTest, PutsTheSliderOnTheRateInForce) {
    const StoredRate& rate = GetParam();
    putSetting("DateTime", "Tweak millisecs", rate.stored);
    backend.dragThumb("MainScrollBar", {300});
    backend.click("CancelBitBtn");
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        EXPECT_TRUE(backend.applicationWindowState().visible);
        EXPECT_FALSE(shell.iconShown());
        EXPECT_EQ(form.MainScrollBar->Position(), rate.position);
        EXPECT_EQ(form.state().SliderTweak, rate.sliderTweak);
        EXPECT_EQ(form.TextLabel->Caption(), rate.sentence);
    });
    if (rate.pressOK) {
        backend.click("OKBitBtn");
        chooseFromTray("&Exit");
    } else {
        backend.clickCloseBox();
    }
    run();
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), rate.saved);
}

const StoredRate storedRates[] = {
    {"12.7", 13, 12.7, "Your computer's time will run 0.0011% faster than usual.", false, "12.7"},
    {"12.7", 13, 12.7, "Your computer's time will run 0.0011% faster than usual.", true, "12.7"},
    {"-0.3", 0, -0.3, "Your computer's time will run 0.0000% slower than usual.", true, "-0.3"},
    {"10000", 5000, 10000, "Your computer's time will run 0.8333% faster than usual.", false,
     "10000"},
    {"10000", 5000, 10000, "Your computer's time will run 0.8333% faster than usual.", true,
     "10000"},
};
INSTANTIATE_TEST_SUITE_P(Rates, TweakTest, ::testing::ValuesIn(storedRates));

TEST_F(TrayMenuTest, TweakOnTheRateInForceOnlyBringsTheWindowBack) {
    putSetting("DateTime", "Tweak millisecs", "-69");
    int changes = 0;
    at([&](TMainForm& form) {
        NotifyEvent handler = form.MainScrollBar->OnChange;
        form.MainScrollBar->OnChange = [&, handler](Component& sender) {
            ++changes;
            handler(sender);
        };
    });
    backend.click("CancelBitBtn");
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        EXPECT_TRUE(backend.applicationWindowState().visible);
        EXPECT_EQ(form.MainScrollBar->Position(), -69);
    });
    backend.clickCloseBox();
    run();
    EXPECT_EQ(changes, 0);
}

TEST_F(TrayMenuTest, TweakBringsTheWindowBackWithTheFocusOnOK) {
    backend.click("MainScrollBar");
    at([&](TMainForm& form) { EXPECT_EQ(form.ActiveControl(), form.MainScrollBar); });
    backend.click("CancelBitBtn");
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        EXPECT_TRUE(backend.applicationWindowState().visible);
        EXPECT_EQ(form.ActiveControl(), form.OKBitBtn);
    });

    // With the calibration dialog open, the dialog keeps the focus.
    backend.click("CalibrateBitBtn");
    backend.minimizeFromTaskbar();
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        EXPECT_TRUE(backend.applicationWindowState().visible);
        EXPECT_TRUE(backend.messageBoxTexts().empty());
        form.CalibrationForm->Close();
    });
    backend.clickCloseBox();
    run();
}

TEST_F(TrayMenuTest, DisplayHintsSwitchesTheWindowsHints) {
    backend.click("CancelBitBtn");
    chooseFromTray("&Display Hints");
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        EXPECT_FALSE(form.ShowHint());
        EXPECT_EQ(rendered(*form.OKBitBtn).hint, "");
        EXPECT_EQ(rendered(*form.MainScrollBar).hint, "");
    });
    backend.click("CancelBitBtn");
    chooseFromTray("&Display Hints");
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        EXPECT_TRUE(form.ShowHint());
        EXPECT_EQ(rendered(*form.OKBitBtn).hint, "Apply the change, if any.");
        EXPECT_EQ(rendered(*form.MainScrollBar).hint, "Click on arrows for fine adjustment.");
    });
    backend.clickCloseBox();
    run();
}

TEST_F(TrayMenuTest, HelpOpensTheHelpFileBesideTheProgram) {
    backend.click("CancelBitBtn");
    chooseFromTray("&Help...");
    chooseFromTray("&Exit");
    run();
    EXPECT_EQ(help.opened, std::vector<std::string>{"C:\\Tools\\Horavell.hlp"});
    EXPECT_TRUE(backend.messageBoxes().empty());
}

TEST_F(TrayMenuTest, AFailingHelpCallIsReportedInTheProgramsMessageBox) {
    help.fail = true;
    backend.click("CancelBitBtn");
    chooseFromTray("&Help...");
    at([&](TMainForm&) { EXPECT_TRUE(backend.messageBoxOpen()); });
    backend.answerMessageBox();
    chooseFromTray("&Exit");
    run();
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0].title, "Horavell");
    EXPECT_EQ(backend.messageBoxes()[0].text, "Unable to open Help file)");
    EXPECT_EQ(backend.messageBoxes()[0].icon, MessageBoxIcon::None);
}

TEST_F(TrayMenuTest, AboutWhileMinimisedTakesTheIconAwayUntilItCloses) {
    std::weak_ptr<void> dialog;
    backend.click("CancelBitBtn");
    chooseFromTray("&About");
    at([&](TMainForm& form) {
        ASSERT_NE(form.AboutForm, nullptr);
        EXPECT_EQ(form.AboutForm->Owner(), &form);
        EXPECT_EQ(backend.activeForm(), form.AboutForm);
        dialog = form.AboutForm->lifetime();
        EXPECT_FALSE(shell.iconShown());
        EXPECT_FALSE(backend.applicationWindowState().visible);
    });
    backend.pressKey(Key::Enter);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.AboutForm, nullptr);
        EXPECT_TRUE(dialog.expired());
        EXPECT_TRUE(shell.iconShown());
        EXPECT_FALSE(backend.applicationWindowState().visible);
    });
    chooseFromTray("&Exit");
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(shell.iconShown());
}

// Auto Closedown after a posting that comes while a modal wait is open: the wait ends and so does
// the program, with the settings saved.
struct OpenWait {
    const char* name;
    std::function<void(ProgramTest&)> open;
};

class ClosedownDuringWaitTest : public ProgramTest,
                                public ::testing::WithParamInterface<OpenWait> {};

TEST_P(ClosedownDuringWaitTest, EndsTheProgram) {
    putSetting("Options", "Auto Closedown", "1");
    putSetting("DateTime", "Tweak millisecs", "100");
    help.fail = true;
    backend.advance(1000);
    GetParam().open(*this);
    at([&](TMainForm& form) {
        const Form* dialog = backend.activeForm();
        EXPECT_TRUE(backend.messageBoxOpen() || (dialog && dialog != &form));
    });
    backend.advance(15 * Minute);

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(clock.setCalls.size(), 1u);
    EXPECT_EQ(setting("Options", "Auto Closedown"), "1");
    EXPECT_TRUE(setting("DateTime", "Last date/time"));
    EXPECT_FALSE(shell.iconShown());
}

const OpenWait openWaits[] = {
    {"CalibrationDialog", [](ProgramTest& t) { t.backend.click("CalibrateBitBtn"); }},
    {"AboutDialog",
     [](ProgramTest& t) {
         t.backend.click("CancelBitBtn");
         t.chooseFromTray("&About");
     }},
    {"HelpFailureMessage",
     [](ProgramTest& t) {
         t.backend.click("CancelBitBtn");
         t.chooseFromTray("&Help...");
     }},
};
INSTANTIATE_TEST_SUITE_P(Waits, ClosedownDuringWaitTest, ::testing::ValuesIn(openWaits), caseName);

} // namespace
} // namespace horavell::test
