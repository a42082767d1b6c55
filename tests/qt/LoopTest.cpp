// Loops, timers, message boxes and windows of the Qt backend: ticks keep coming while a modal
// form or a message box waits, boxes carry their exact texts, and the application window's
// state is carried out on the main form.
#include "core/Errors.h"
#include "tests/qt/QtFixture.h"
#include "toolkit/Form.h"
#include "toolkit/Timer.h"

#include <csignal>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace horavell::test {
namespace {

class LoopTest : public QtTest {
protected:
    LoopTest() {
        timer->OnTimer = [this](Component&) { ++ticks; };
        timer->setInterval(10);
        main->setBounds(50, 50, 200, 100);
        main->setCaption("Main");
    }

    // The message box open now; nullptr when none is.
    static QMessageBox* openBox() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                return box;
        return nullptr;
    }

    // Waits, dispatching, for the given number of further ticks.
    void waitForTicks(int count) {
        const int until = ticks + count;
        runUntil([&] { return ticks >= until; });
    }

    Form* main = app.CreateForm<Form>();
    Timer* timer = new Timer(&app);
    int ticks = 0;
};

TEST_F(LoopTest, TicksArriveWhileAModalFormWaits) {
    auto* dialog = createForm<Form>(&app);
    dialog->setBounds(0, 0, 100, 50);
    int ticksWhileModal = 0;
    timer->OnTimer = [&](Component&) {
        ++ticks;
        if (dialog->Modal() && ++ticksWhileModal == 3)
            dialog->setModalResult(mrOk);
    };
    int mainCloses = 0;
    main->OnClose = [&](Component&, CloseAction&) { ++mainCloses; };
    main->Show();
    soon([this] { widget(*main).close(); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(mainCloses, 0) << "the disabled window's close box does nothing";
    EXPECT_EQ(ticksWhileModal, 3);
    EXPECT_TRUE(widget(*main).isEnabled()) << "the other forms are enabled again";
}

TEST_F(LoopTest, TicksArriveWhileAMessageBoxWaitsAndItCarriesTheExactTexts) {
    struct Case {
        std::function<void()> open;
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    app.setTitle("Horavell");
    const Case cases[] = {
        {[this] { app.ShowException(Error("Cannot create shell notification icon")); }, "Horavell",
         "Cannot create shell notification icon.", QMessageBox::Critical},
        {[this] { app.MessageBox("Unable to open Help file)", "Horavell"); }, "Horavell",
         "Unable to open Help file)", QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        int ticksAtOpen = -1;
        soon([&] {
            ticksAtOpen = ticks;
            waitForTicks(2);
            QMessageBox* box = openBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), c.title);
            EXPECT_EQ(box->text(), c.text);
            EXPECT_EQ(box->icon(), c.icon);
            ASSERT_EQ(box->buttons().size(), 1);
            box->buttons().front()->click();
        });
        c.open();
        EXPECT_GE(ticks, ticksAtOpen + 2) << c.text.toStdString();
        EXPECT_EQ(openBox(), nullptr);
    }
}

// A question: Yes and No, No the default button (Enter) and Escape's answer too.
TEST_F(LoopTest, AQuestionAnswersYesOnlyForItsYesButton) {
    app.setTitle("Horavell");
    const struct {
        const char* how;
        std::function<void(QMessageBox&)> answer;
        bool yes;
    } cases[] = {
        {"Yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
        {"No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, false},
        {"Enter", [](QMessageBox& box) { box.defaultButton()->click(); }, false},
        {"Escape", [](QMessageBox& box) { box.escapeButton()->click(); }, false},
    };
    for (const auto& c : cases) {
        soon([&] {
            waitForTicks(1);
            QMessageBox* box = openBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Turn it off?");
            EXPECT_EQ(box->buttons().size(), 2);
            c.answer(*box);
        });
        EXPECT_EQ(app.AskYesNo("Turn it off?", "Horavell"), c.yes) << c.how;
        EXPECT_EQ(openBox(), nullptr);
    }
}

TEST_F(LoopTest, AnErrorInAnEventShowsTheErrorBoxAndTheProgramGoesOn) {
    app.setTitle("Horavell");
    QString shown;
    soon([] { throw Error("Floating point division by zero"); });
    soon([&] {
        QMessageBox* box = openBox();
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->buttons().front()->click();
    });
    bool after = false;
    soon([&] { after = true; });
    runUntil([&] { return after; });
    EXPECT_EQ(shown, "Floating point division by zero.");
}

TEST_F(LoopTest, PostedCallsRunInOrderAfterTheEventThatPostedThem) {
    std::vector<int> order;
    soon([&] {
        soon([&] { order.push_back(2); });
        order.push_back(1);
    });
    soon([&] { order.push_back(3); });
    runUntil([&] { return order.size() == 3; });
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST_F(LoopTest, ApplicationWindowStateIsCarriedOutOnTheMainForm) {
    auto* dialog = createForm<Form>(&app);
    dialog->setBounds(0, 0, 100, 50);
    main->Show();
    dialog->Show();
    QWidget& window = widget(*main);
    app.Minimize();
    EXPECT_TRUE(app.windowMinimized());
    app.showWindow(AppWindowCommand::Hide);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(app.windowVisible());
    EXPECT_FALSE(widget(*dialog).isVisible()) << "the dialog goes with the application window";
    app.Restore();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(widget(*dialog).isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(app.windowVisible());
    EXPECT_FALSE(app.windowMinimized());
}

TEST_F(LoopTest, WindowManagerMinimisingTheMainFormIsTheTaskbarsCommand) {
    int minimized = 0;
    int restored = 0;
    app.OnMinimize = [&](Component&) { ++minimized; };
    app.OnRestore = [&](Component&) { ++restored; };
    main->Show();
    widget(*main).setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(minimized, 1);
    EXPECT_TRUE(app.windowMinimized());
    widget(*main).setWindowState(Qt::WindowNoState);
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(app.windowMinimized());
    EXPECT_EQ(minimized, 1) << "the program's own showing is no command";
}

TEST_F(LoopTest, CloseBoxAsksTheFormToClose) {
    auto* dialog = createForm<Form>(&app);
    dialog->setBounds(0, 0, 100, 50);
    int closes = 0;
    dialog->OnClose = [&](Component&, CloseAction& action) {
        if (++closes == 1)
            action = CloseAction::None;
    };
    dialog->Show();
    widget(*dialog).close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(dialog->Visible() && widget(*dialog).isVisible()) << "the handler kept it open";
    widget(*dialog).close();
    EXPECT_FALSE(dialog->Visible() || widget(*dialog).isVisible());
}

TEST_F(LoopTest, SessionEndSignalHaltsTheProgramWithoutClosingItsWindows) {
    int ended = 0;
    int closed = 0;
    app.OnEndSession = [&](Component&) { ++ended; };
    main->OnClose = [&](Component&, CloseAction&) { ++closed; };
    soon([] { std::raise(SIGTERM); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(closed, 0) << "the close, which saves the settings, does not run";
}

TEST_F(LoopTest, DesktopSettingsChangeReachesTheApplicationOnceAfterThePaletteSettled) {
    int announced = 0;
    app.OnSettingChange = [&](Component&) { ++announced; };
    QPalette palette = QApplication::palette();
    const QPalette original = palette;
    palette.setColor(QPalette::Highlight, Qt::darkGreen);
    QApplication::setPalette(palette);
    QApplication::setFont(QApplication::font());
    bool after = false;
    soon([&] { after = true; });
    runUntil([&] { return after && announced > 0; });
    EXPECT_EQ(announced, 1);
    QApplication::setPalette(original);
}

} // namespace
} // namespace horavell::test
