/*
 * Exercises the application object against a headless backend: running and ending the loop,
 * reporting errors from handlers, minimising and hiding the window, waiting on a handle, help and
 * icons. The tests that need events queue them on the backend first; app.Run(), a blocking call or
 * backend.runQueued() then works through them, so the order of the queueing lines is the order of
 * events. Handlers and queued lambdas write to locals captured by reference, which are checked
 * once the loop has returned. Time moves only as far as advance() takes it, and ticks and wait
 * timeouts follow from that.
 */
#include "ToolkitFixture.h"
#include "core/Errors.h"
#include "ports/HelpPort.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Menu.h"
#include "toolkit/Timer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace horavell::test {
namespace {

TEST_F(ToolkitTest, RunShowsTheMainFormOnceAndDispatchesUntilTerminate) {
    Form* main = app.CreateForm<Form>();
    Form* second = app.CreateForm<Form>();
    EXPECT_EQ(app.MainForm(), main);
    int shows = 0;
    main->OnShow = [&](Component&) {
        ++shows;
        // OnShow runs when the form already has its peer but before that peer is visible, so
        // rendered() can be dereferenced here.
        EXPECT_FALSE(backend.rendered(*main)->visible);
    };
    bool after = false;
    backend.call([&] {
        app.Terminate();
        EXPECT_FALSE(app.Terminated()); // the request is still in the queue
    });
    // Scripted before Run() starts, yet it must not run: the quit request made by the first call
    // is handled before the next scripted step.
    backend.call([&] { after = true; });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(after);
    EXPECT_TRUE(app.Terminated());
    // Run() empties the form list, including the form that was never shown. Neither pointer may be
    // dereferenced from here on; streaming second prints only its address.
    EXPECT_TRUE(app.forms().empty()) << second;
}

// A form whose OnCreate fails, set up in its constructor as the program's forms do it.
struct FailingCreateForm : Form {
    explicit FailingCreateForm(Component* owner) : Form(owner) {
        // The constructor only installs the handler. The throw comes later, when OnCreate is
        // raised for the finished object, which is why createForm can still return a form.
        OnCreate = [](Component&) { throw EConvertError("'x' is not a valid integer value"); };
    }
};

// Each road by which an event reaches the program, with a handler that fails.
TEST_F(ToolkitTest, EveryDispatchPointShowsTheErrorBoxAndGoesOn) {
    // A generic lambda, so that one handler fits events with different parameter lists as well as
    // a posted call without parameters.
    auto fail = [](auto&&...) { throw EConvertError("'x' is not a valid integer value"); };
    struct Case {
        std::string name;
        std::function<void()> arrange;
    };
    // Set anew for each case. The lambdas capture the variable by reference and so see the form of
    // the case being run.
    Form* form = nullptr;
    const Case cases[] = {
        {"OnCreate",
         [&] {
             backend.call([&] { EXPECT_NE(createForm<FailingCreateForm>(&app), nullptr); });
             backend.answerMessageBox();
         }},
        {"click",
         [&] {
             auto* button = add<Button>(form, "B");
             button->OnClick = fail;
             backend.click("B");
         }},
        {"key press",
         [&] {
             auto* edit = add<Edit>(form, "E");
             edit->OnKeyPress = fail;
             // The form was shown while still empty, so nothing took the focus then. The field
             // needs it before the typed character can reach OnKeyPress.
             backend.call([edit] { edit->SetFocus(); });
             backend.typeText("1");
         }},
        {"close",
         [&] {
             form->OnClose = fail;
             backend.clickCloseBox();
         }},
        {"timer tick",
         [&] {
             auto* timer = new Timer(form);
             timer->OnTimer = fail;
             // Advancing by exactly one interval gives a single tick, and so a single box.
             timer->setInterval(100);
             backend.advance(100);
         }},
        {"posted call", [&] { backend.call([&] { backend.post(fail); }); }},
        {"message window",
         [&] {
             // fail returns void and cannot stand in for a handler that must return a value, hence
             // a lambda of its own with an explicit return type.
             const WindowHandle window = app.allocateMessageWindow(
                 [](std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t {
                     throw EConvertError("'x' is not a valid integer value");
                 });
             backend.queueMessage(window, 1025, 0, 514);
         }},
        {"menu command",
         [&] {
             auto* menu = new PopupMenu(form);
             auto* item = new MenuItem(menu);
             item->setCaption("&Exit");
             item->OnClick = fail;
             backend.call([menu] { menu->Popup(10, 10); });
             backend.chooseMenuItem("&Exit");
         }},
        {"settings change",
         [&] {
             // This handler sits on the application, not on the form, so deleting the form does
             // not remove it. As the last case it cannot disturb another.
             app.OnSettingChange = fail;
             backend.changeSettings();
         }},
    };
    for (const Case& c : cases) {
        form = newForm("Form");
        form->Show();
        // The list of boxes grows over all the cases, so each case is measured against the count
        // before it.
        const std::size_t before = backend.messageBoxes().size();
        c.arrange();
        // The OnCreate case has queued its own answer. An answer that finds no box open makes the
        // backend fail, so it must not get a second one.
        if (c.name != "OnCreate")
            backend.answerMessageBox();
        bool wentOn = false;
        // Queued behind the event and its answer, so it runs only if the loop survived the
        // exception.
        backend.call([&] { wentOn = true; });
        backend.runQueued();
        // Fatal on a mismatch, because back() below needs at least one box.
        ASSERT_EQ(backend.messageBoxes().size(), before + 1) << c.name;
        const auto& box = backend.messageBoxes().back();
        EXPECT_EQ(box.title, "Horavell") << c.name;
        // The exception's message has no full stop at its end; the error report adds it.
        EXPECT_EQ(box.text, "'x' is not a valid integer value.") << c.name;
        EXPECT_EQ(box.icon, MessageBoxIcon::Error) << c.name;
        EXPECT_TRUE(wentOn) << c.name;
        // Takes the timer or menu that the case created with this form as owner along with it.
        delete form;
    }
}

TEST_F(ToolkitTest, MessageBoxHasNoIconAndKeepsTimersTicking) {
    auto* timer = new Timer(&app);
    int ticks = 0;
    timer->setEnabled(false);
    timer->OnTimer = [&](Component&) { ++ticks; };
    timer->setEnabled(true);
    // No interval is set and the default is 1000, so 2000 gives two ticks. Both this and the
    // answer must be queued first: MessageBox blocks until it is answered, and its own loop
    // delivers the ticks.
    backend.advance(2000);
    backend.answerMessageBox();
    app.MessageBox("Unable to open Help file)", "Horavell");
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0].title, "Horavell");
    // The text is shown exactly as passed, without the full stop that an error report adds.
    EXPECT_EQ(backend.messageBoxes()[0].text, "Unable to open Help file)");
    EXPECT_EQ(backend.messageBoxes()[0].icon, MessageBoxIcon::None);
}

TEST_F(ToolkitTest, MinimizeAndRestoreActOnlyOnAChangeAndNotifyAfterwards) {
    std::vector<std::string> log;
    app.OnMinimize = [&](Component& sender) {
        EXPECT_EQ(&sender, &app);
        // Reading the state inside the handler proves that the change was complete before the
        // notification went out.
        log.push_back(app.windowMinimized() ? "minimised" : "not minimised");
    };
    app.OnRestore = [&](Component& sender) {
        EXPECT_EQ(&sender, &app);
        log.push_back(app.windowVisible() && !app.windowMinimized() ? "restored" : "not restored");
    };
    app.Restore(); // not minimised: nothing
    app.Minimize();
    app.Minimize(); // already minimised: nothing
    app.showWindow(AppWindowCommand::Hide);
    EXPECT_FALSE(app.windowVisible());
    app.Restore(); // shows the hidden window again
    // Five commands leave two entries: the first Restore and the second Minimize change nothing,
    // and Hide raises neither event.
    EXPECT_EQ(log, (std::vector<std::string>{"minimised", "restored"}));

    // The taskbar's own commands must raise the same two events, which brings the log from two
    // entries to four.
    backend.minimizeFromTaskbar();
    backend.restoreFromTaskbar();
    backend.runQueued();
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(ToolkitTest, TheMainFormIsOutOfReachWhileTheApplicationIsMinimised) {
    Form* main = app.CreateForm<Form>();
    main->Show();
    app.Minimize();
    std::string reported;
    backend.onFailure = [&](const std::string& message) { reported = message; };
    backend.clickCloseBox();
    // clickCloseBox() only queues the click. The failure arises when the queue is run and no form
    // can take it, and onFailure gets the message before the exception arrives here.
    EXPECT_THROW(backend.runQueued(), HeadlessFailure);
    EXPECT_NE(reported.find("no form"), std::string::npos) << reported;
}

// A form shown while the window is down (the About box from the tray) is not the window's: no
// further command of a window that stays down takes it along. The forms that went with the window
// are minimised while it is on the taskbar and away while it is hidden.
TEST_F(ToolkitTest, AFormShownWhileTheWindowIsDownStaysOnItsOwnThroughFurtherCommands) {
    Form* main = app.CreateForm<Form>();
    Form* about = newForm("About");
    main->Show();
    const auto display = [&](const Form* form) {
        // A form has no peer before its first show, so a null result counts as hidden.
        const HeadlessBackend::Rendered* shown = backend.rendered(*form);
        return shown ? shown->display : FormDisplay::Hidden;
    };
    const auto displays = [&] { return std::pair{display(main), display(about)}; };
    using enum FormDisplay;
    // Each row starts from the state the previous one left, so the rows cannot be reordered. The
    // pair is the main form's display, then the About form's.
    const struct {
        const char* step;
        std::function<void()> take;
        std::pair<FormDisplay, FormDisplay> shown;
    } steps[] = {
        {"minimise", [&] { app.Minimize(); }, {Minimized, Hidden}},
        {"hide", [&] { app.showWindow(AppWindowCommand::Hide); }, {Away, Hidden}},
        {"About from the tray", [&] { about->Show(); }, {Away, Shown}},
        {"back on the taskbar, minimised",
         [&] { app.showWindow(AppWindowCommand::ShowMinimized); },
         {Minimized, Shown}},
        {"minimise again", [&] { app.Minimize(); }, {Minimized, Shown}},
        {"hide again", [&] { app.showWindow(AppWindowCommand::Hide); }, {Away, Shown}},
        {"restore", [&] { app.Restore(); }, {Shown, Shown}},
        {"minimise with both up", [&] { app.Minimize(); }, {Minimized, Minimized}},
    };
    // About stays Shown from the third row to the seventh. It is minimised only in the last, after
    // Restore has brought the window up with both forms.
    for (const auto& step : steps) {
        step.take();
        EXPECT_EQ(displays(), step.shown) << step.step;
    }
}

TEST_F(ToolkitTest, SessionEndNotifiesThenHaltsAlsoFromAModalWait) {
    Form* main = app.CreateForm<Form>();
    Form* dialog = newForm("Dialog");
    // A weak pointer watches the form's destruction without keeping anything alive.
    std::weak_ptr<void> alive = main->lifetime();
    std::vector<std::string> log;
    app.OnEndSession = [&](Component&) { log.push_back("end session"); };
    main->OnClose = [&](Component&, CloseAction&) { log.push_back("close"); };
    int result = -1;
    backend.call([&] { result = dialog->ShowModal(); });
    // The first call is still inside ShowModal when this box opens, so the session end has to
    // unwind two inner loops before Run() can return.
    backend.call([&] { app.MessageBox("Time", "Horavell"); });
    backend.endSession();
    backend.call([&] { log.push_back("after the end"); });
    EXPECT_EQ(app.Run(), 0);
    // The main form's OnClose is not raised on this road, and the call queued behind the session
    // end does not run.
    EXPECT_EQ(log, std::vector<std::string>{"end session"});
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(alive.expired());
}

// A wait for an answer on a handle of the program's own: the loop asks after each event and at each
// wake (the handle ready, or the wake's timeout passed), then waits again on what the wake names
// then. No timer of its own asks in between, and none is left once the answer came.
TEST_F(ToolkitTest, WaitUntilAsksAtEachWakeAndWaitsAgainFromThere) {
    std::set<std::uint64_t> askedAt;
    bool answered = false;
    bool done = false;
    backend.call([&] {
        done = app.waitUntil(
            [&] {
                // A set, because the question may be asked more than once at the same moment; only
                // the distinct times matter.
                askedAt.insert(backend.now());
                return answered;
            },
            [] {
                // Handle 7 with a timeout of 300, counted from the moment the wait begins again.
                return std::optional<Wake>(Wake{7, 300});
            });
    });
    backend.advance(700); // the timeouts at 300 and 600; the next would pass at 900
    backend.makeReady(7); // at 700: the next timeout passes at 1000
    backend.advance(250); // to 950, no wake in between
    backend.call([&] { answered = true; });
    backend.call([&] { app.Terminate(); });
    app.CreateForm<Form>();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(done);
    // The first asking is at 0, the timeouts pass at 300 and 600, the handle is ready at 700, and
    // the call that sets the answer is the event at 950. There is none at 900, since the wake at
    // 700 started a new timeout, and none at 1000, since the answer came before.
    EXPECT_EQ(askedAt, (std::set<std::uint64_t>{0, 300, 600, 700, 950}));
    EXPECT_EQ(backend.waitCount(), 0u);
    EXPECT_EQ(backend.timerCount(), 0u);
}

TEST_F(ToolkitTest, WaitUntilEndsUnansweredWhenTheProgramEnds) {
    // Starts as true, so that the false checked below can only come from waitUntil.
    bool done = true;
    backend.call([&] {
        done = app.waitUntil([] { return false; },
                             [] {
                                 return std::optional<Wake>(Wake{7, 300});
                             });
    });
    backend.call([&] { app.Terminate(); });
    app.CreateForm<Form>();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(done);
    EXPECT_EQ(backend.waitCount(), 0u);
}

// Records each file it is asked to show and answers with works, so a test can also play a viewer
// that fails to open.
struct FakeHelp : HelpPort {
    bool showContents(const std::string& helpFile) override {
        opened.push_back(helpFile);
        return works;
    }
    bool works = true;
    std::vector<std::string> opened;
};

TEST_F(ToolkitTest, HelpGoesThroughTheHelpPort) {
    // Without a port there is nothing to ask, and the call reports failure instead of throwing.
    EXPECT_FALSE(app.HelpContents());
    FakeHelp help;
    app.setHelpPort(&help);
    app.setHelpFile("C:\\Tools\\Horavell.hlp");
    EXPECT_TRUE(app.HelpContents());
    help.works = false;
    EXPECT_FALSE(app.HelpContents());
    // Two entries: the attempt that failed reached the port as well.
    EXPECT_EQ(help.opened, std::vector<std::string>(2, "C:\\Tools\\Horavell.hlp"));
}

TEST_F(ToolkitTest, IconsShareTheirHandleOnAssign) {
    const std::vector<std::uint8_t> file = {0, 0, 1, 0, 1, 0, 32, 32};
    Icon icon = app.loadIcon(file);
    app.setIcon(icon);
    Icon copy;
    EXPECT_EQ(copy.Handle(), 0u);
    copy.Assign(app.Icon());
    EXPECT_NE(copy.Handle(), 0u);
    // Assign shares the handle instead of loading the image again, and the application window
    // shows that same handle.
    EXPECT_EQ(copy.Handle(), icon.Handle());
    EXPECT_EQ(backend.applicationWindowState().iconHandle, icon.Handle());
    // Loading the same bytes again makes a new handle: sharing comes from Assign, not from equal
    // content.
    EXPECT_NE(app.loadIcon(file).Handle(), icon.Handle());
    EXPECT_THROW(app.loadIcon({1, 2, 3}), Error);
}

} // namespace
} // namespace horavell::test
