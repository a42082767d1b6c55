// What every backend promises the toolkit (toolkit/Backend.h, toolkit/Peer.h), tested alike on
// each: the same source is built with the headless, the Qt and the Win32 driver (Driver.h).
#include "core/Errors.h"
#include "tests/contract/Driver.h"
#include "toolkit/Application.h"
#include "toolkit/BitBtn.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/HandleWait.h"
#include "toolkit/ListBox.h"
#include "toolkit/Menu.h"
#include "toolkit/Timer.h"

#include <vector>

#include <gtest/gtest.h>

namespace horavell::contract {
namespace {

class BackendContract : public ::testing::Test {
protected:
    BackendContract() {
        app.setTitle("Horavell");
        main = app.CreateForm<Form>();
        main->setCaption("Horavell");
        main->setBounds(100, 100, 300, 120);
        dialog = newForm("Calibrate", {200, 150, 250, 100});
        m_watchdog = backend.createTimer(10'000, [this] {
            ADD_FAILURE() << "the program was still waiting after ten seconds";
            app.Terminate();
        });
    }
    ~BackendContract() override { backend.destroyTimer(m_watchdog); }

    Form* newForm(const std::string& caption, Rect bounds) {
        auto* form = new Form(&app);
        form->setCaption(caption);
        form->setBounds(bounds.left, bounds.top, bounds.width, bounds.height);
        return form;
    }
    template <class C>
    C* add(Form* form, Rect bounds) {
        auto* control = new C(form);
        control->setParent(form);
        control->setBounds(bounds.left, bounds.top, bounds.width, bounds.height);
        return control;
    }
    // A timer of `owner` ticking every 10 ms into `ticks`.
    Timer* ticking(Component* owner, int& ticks) {
        auto* timer = new Timer(owner);
        timer->OnTimer = [&ticks](Component&) { ++ticks; };
        timer->setInterval(10);
        return timer;
    }
    // Dispatches events until the steps queued so far have been taken.
    void runSteps() {
        bool done = false;
        driver->call([&] { done = true; });
        backend.processEventsUntil([&] { return done || app.Terminated(); });
    }
    bool onScreen(const Form* form) { return driver->onScreen(*form); }

    std::unique_ptr<Driver> driver = makeDriver();
    Backend& backend = driver->backend();
    Application app{backend};
    Form* main = nullptr;
    Form* dialog = nullptr;

private:
    TimerId m_watchdog = 0;
};

// ---- the application window and the forms that go with it ----

TEST_F(BackendContract, TheFormsOnTheScreenGoWithTheApplicationWindowAndComeBack) {
    main->Show();
    dialog->Show();
    app.Minimize();
    EXPECT_TRUE(app.windowMinimized());
    EXPECT_FALSE(onScreen(main));
    EXPECT_FALSE(onScreen(dialog)) << "a second form stays on the screen";
    app.showWindow(AppWindowCommand::Hide);
    EXPECT_FALSE(app.windowVisible());
    EXPECT_FALSE(onScreen(main));
    EXPECT_FALSE(onScreen(dialog));
    // Back on the taskbar, still minimised: the forms stay away.
    app.showWindow(AppWindowCommand::ShowMinimized);
    EXPECT_TRUE(app.windowVisible() && app.windowMinimized());
    EXPECT_FALSE(onScreen(main));
    EXPECT_FALSE(onScreen(dialog));
    app.Restore();
    EXPECT_TRUE(app.windowVisible());
    EXPECT_FALSE(app.windowMinimized());
    EXPECT_TRUE(onScreen(main));
    EXPECT_TRUE(onScreen(dialog));
    EXPECT_TRUE(main->Visible() && dialog->Visible()) << "the forms' own state stays";
}

TEST_F(BackendContract, TheTaskbarsMinimiseTakesAnOpenModalDialogAlong) {
    int minimizes = 0;
    int restores = 0;
    app.OnMinimize = [&](Component&) { ++minimizes; };
    app.OnRestore = [&](Component&) { ++restores; };
    main->Show();
    bool away = false;
    bool back = false;
    driver->minimizeFromTaskbar(*main);
    driver->call([&] { away = app.windowMinimized() && !onScreen(main) && !onScreen(dialog); });
    driver->restoreFromTaskbar(*main);
    driver->call([&] {
        back = !app.windowMinimized() && onScreen(main) && onScreen(dialog);
        dialog->setModalResult(mrOk);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(away);
    EXPECT_TRUE(back);
    EXPECT_EQ(minimizes, 1);
    EXPECT_EQ(restores, 1);
}

TEST_F(BackendContract, AFormShownWhileTheWindowIsAwayStandsOnItsOwn) {
    Form* about = newForm("About", {300, 200, 200, 150});
    main->Show();
    dialog->Show();
    app.Minimize();
    app.showWindow(AppWindowCommand::Hide);
    about->Show();
    EXPECT_TRUE(onScreen(about)) << "the About box opened from the tray";
    dialog->Hide();
    app.Restore();
    EXPECT_TRUE(onScreen(main));
    EXPECT_TRUE(onScreen(about));
    EXPECT_FALSE(onScreen(dialog)) << "hidden while away, it does not come back";
}

TEST_F(BackendContract, AFormBackWithTheApplicationWindowStandsWhereTheUserLeftIt) {
    main->setPosition(FormPosition::ScreenCenter);
    main->Show();
    dialog->Show();
    driver->moveWindow(*main, {20, 30});
    driver->moveWindow(*dialog, {40, 50});
    app.Minimize();
    app.showWindow(AppWindowCommand::Hide);
    app.Restore();
    EXPECT_EQ(driver->windowPosition(*main), (Point{20, 30}));
    EXPECT_EQ(driver->windowPosition(*dialog), (Point{40, 50}));
}

// ---- modal waits ----

TEST_F(BackendContract, AModalFormKeepsTheTimersTickingWithTheOtherFormsDisabled) {
    main->Show();
    int ticks = 0;
    bool mainDisabled = false;
    Timer* timer = ticking(dialog, ticks);
    timer->OnTimer = [&](Component&) {
        if (++ticks < 3)
            return;
        timer->setEnabled(false);
        mainDisabled = !main->Enabled();
        dialog->setModalResult(mrOk);
    };
    driver->elapse(30);
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(main->Enabled());
    EXPECT_FALSE(onScreen(dialog));
}

TEST_F(BackendContract, AMessageBoxKeepsTheTimersTickingUntilAnswered) {
    int ticks = 0;
    ticking(&app, ticks);
    driver->elapse(30);
    driver->waitFor([&] { return ticks >= 3; });
    driver->answerMessageBox();
    app.MessageBox("Unable to post time", "Horavell");
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(app.Terminated());
    EXPECT_EQ(driver->answeredBox(), (Driver::ShownBox{"Horavell", "Unable to post time"}));
}

// A tick inside a modal form shows an error box; the form's loop goes on once it is answered.
TEST_F(BackendContract, AnErrorBoxFromATickInAModalFormReturnsToTheFormsLoop) {
    main->Show();
    int ticks = 0;
    Timer* timer = ticking(dialog, ticks);
    timer->OnTimer = [&](Component&) {
        if (++ticks > 1)
            return;
        timer->setEnabled(false);
        throw Error("Unable to post time");
    };
    driver->elapse(30);
    driver->answerMessageBox();
    driver->call([&] { dialog->setModalResult(mrOk); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(driver->answeredBox(), (Driver::ShownBox{"Horavell", "Unable to post time."}));
}

TEST_F(BackendContract, ACheckBoxTurnsOverOnceAClickAndShowsWhatItsControlKeeps) {
    auto* box = add<CheckBox>(main, {10, 10, 200, 20});
    box->setName("DailyCheckBox");
    box->setCaption("Check once a &day");
    std::vector<bool> clicks;
    box->OnClick = [&](Component&) { clicks.push_back(box->Checked()); };
    main->Show();
    driver->click(*box);
    driver->waitFor([&] { return clicks.size() == 1; });
    driver->click(*box);
    driver->waitFor([&] { return clicks.size() == 2; });
    driver->call([&] { box->setChecked(true); }); // the program's own change: no click
    runSteps();
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
    EXPECT_TRUE(box->Checked());
}

// ---- waits for a handle ----

struct WaitsEnded {
    std::vector<bool> ready; // each OnDone's verdict, in order
    bool duringBox = false;  // the first came while a message box was open
};

HandleWait* recording(Component* owner, WaitsEnded& ended, const bool& boxOpen) {
    auto* wait = new HandleWait(owner);
    wait->OnDone = [&ended, &boxOpen](HandleWait&, bool ready) {
        if (ended.ready.empty())
            ended.duringBox = boxOpen;
        ended.ready.push_back(ready);
    };
    return wait;
}

TEST_F(BackendContract, AWaitEndsOnceWhenItsHandleIsReadyAlsoInAMessageBox) {
    bool boxOpen = false;
    WaitsEnded ended;
    HandleWait* wait = recording(&app, ended, boxOpen);
    const WaitHandle handle = driver->newHandle();
    wait->start(handle, 5000);
    driver->call([&] { boxOpen = true; });
    driver->makeReady(handle);
    driver->waitFor([&] { return !ended.ready.empty(); });
    driver->elapse(50);
    driver->answerMessageBox();
    app.MessageBox("Checking with the time server", "Horavell");
    boxOpen = false;
    driver->elapse(50);
    runSteps();
    EXPECT_EQ(ended.ready, std::vector<bool>{true});
    EXPECT_TRUE(ended.duringBox);
    EXPECT_FALSE(wait->waiting());
}

TEST_F(BackendContract, AWaitTimesOutOnceWhenItsHandleStaysIdle) {
    const bool boxOpen = false;
    WaitsEnded ended;
    HandleWait* wait = recording(&app, ended, boxOpen);
    wait->start(driver->newHandle(), 30);
    EXPECT_TRUE(wait->waiting());
    driver->elapse(40);
    driver->waitFor([&] { return !ended.ready.empty(); });
    driver->elapse(50);
    runSteps();
    EXPECT_EQ(ended.ready, std::vector<bool>{false});
}

TEST_F(BackendContract, AStoppedOrRestartedWaitEndsOnlyAsTheLastStartSays) {
    const bool boxOpen = false;
    WaitsEnded ended;
    HandleWait* wait = recording(&app, ended, boxOpen);
    const WaitHandle first = driver->newHandle();
    wait->start(first, 30);
    wait->stop();
    wait->start(first, 30);
    wait->start(driver->newHandle(), 5000); // gives up the wait on the first handle
    driver->makeReady(first);
    driver->elapse(60);
    runSteps();
    EXPECT_TRUE(ended.ready.empty());
    EXPECT_TRUE(wait->waiting());
    delete wait; // a wait under way goes with its component
}

TEST_F(BackendContract, TheQuitRequestEndsTheSystemsOwnWaits) {
    auto* menu = new PopupMenu(main);
    new MenuItem(menu);
    menu->Items().front()->setCaption("&Exit");
    driver->call([&] { app.Terminate(); });
    app.MessageBox("Unable to post time", "Horavell");
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(backend.popupMenu(*menu, {100, 100}), nullptr);
}

TEST_F(BackendContract, APopupMenuGivesTheChosenItemWhileTheTimersTick) {
    auto* menu = new PopupMenu(main);
    MenuItem* chosen = nullptr;
    for (const char* caption : {"&Tweak...", "&About", "&Exit"}) {
        auto* item = new MenuItem(menu);
        item->setCaption(caption);
        if (item->Caption() == "&About")
            chosen = item;
    }
    int ticks = 0;
    ticking(&app, ticks);
    driver->elapse(30);
    driver->waitFor([&] { return ticks >= 3; });
    driver->chooseMenuItem("&About");
    EXPECT_EQ(backend.popupMenu(*menu, {100, 100}), chosen);
    EXPECT_GE(ticks, 3);
    driver->dismissMenu();
    EXPECT_EQ(backend.popupMenu(*menu, {100, 100}), nullptr);
}

// A menu of three columns with a disabled item, opened once for each row of keys.
//   &Tweak...          &Help...   &Exit
//   &Display Hints (disabled)     &About
//   Auto &Closedown
class MenuKeysContract : public BackendContract {
protected:
    MenuKeysContract() {
        for (const char* caption :
             {"&Tweak...", "&Display Hints", "Auto &Closedown", "&Help...", "&About", "&Exit"}) {
            auto* item = new MenuItem(menu);
            item->setCaption(caption);
            item->setEnabled(item->Caption() != "&Display Hints");
            item->setBreak(item->Caption() == "&Help..." || item->Caption() == "&Exit");
        }
    }
    struct Case {
        const char* what;
        std::vector<Key> keys; // the last one closes the menu
        const char* chosen;    // nullptr: closed without a choice
    };
    void expectChoices(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            for (const Key key : c.keys)
                driver->pressMenuKey(key);
            MenuItem* chosen = backend.popupMenu(*menu, {100, 100});
            EXPECT_EQ(chosen ? chosen->Caption() : "(none)", c.chosen ? c.chosen : "(none)")
                << c.what;
        }
    }

    PopupMenu* menu = new PopupMenu(main);
};

// The keys on which the toolkit's menu (MenuKeyboard.h) and the system's own (the Win32
// backend's) agree.
TEST_F(MenuKeysContract, LettersArrowsEnterAndEscapeChooseOrClose) {
    expectChoices({
        {"a letter", {letterKey('c')}, "Auto &Closedown"},
        {"a letter of another column", {letterKey('E')}, "&Exit"},
        {"Escape", {Key::Escape}, nullptr},
        {"a letter of no item, then Escape", {letterKey('q'), Key::Escape}, nullptr},
        {"Down takes the first", {Key::Down, Key::Enter}, "&Tweak..."},
        {"Up takes the last", {Key::Up, Key::Enter}, "&Exit"},
        {"Up again", {Key::Up, Key::Up, Key::Enter}, "&About"},
        {"Right to the next column", {Key::Down, Key::Right, Key::Enter}, "&Help..."},
        {"Right twice", {Key::Down, Key::Right, Key::Right, Key::Enter}, "&Exit"},
        {"Left back", {Key::Up, Key::Left, Key::Left, Key::Enter}, "&Tweak..."},
    });
}

// Where the system's menu differs: under Wine it highlights a disabled item (and Enter on it, or
// its letter, closes the menu without a choice) and its Left and Right stop at the outer
// columns.
TEST_F(MenuKeysContract, TheToolkitsMenuPassesDisabledItemsAndGoesRoundTheColumns) {
    if (!driver->menuKeysAreTheToolkits())
        GTEST_SKIP() << "the system's own menu has keys of its own";
    expectChoices({
        {"Down past a disabled item", {Key::Down, Key::Down, Key::Enter}, "Auto &Closedown"},
        {"the letter of a disabled item, then Escape", {letterKey('d'), Key::Escape}, nullptr},
        {"Right from the last column", {Key::Up, Key::Right, Key::Enter}, "&Tweak..."},
        {"Left from the first column", {Key::Down, Key::Left, Key::Enter}, "&Exit"},
    });
}

// ---- focus and the keyboard road ----

class KeyboardContract : public BackendContract {
protected:
    KeyboardContract() {
        // Digits pass; a comma becomes the decimal point, "p" pastes; the rest is dropped.
        digits = add<Edit>(main, {10, 10, 100, 24});
        digits->setName("DigitsEdit");
        digits->OnKeyPress = [](Component&, char& key) {
            if (key == ',')
                key = '.';
            else if (key == 'p')
                key = 0x16;
            else if ((key < '0' || key > '9') && key != '\b')
                key = 0;
        };
        plain = add<Edit>(main, {120, 10, 100, 24});
        plain->setName("PlainEdit");
        auto* ok = add<BitBtn>(main, {10, 80, 75, 25});
        ok->setKind(BitBtnKind::OK);
        ok->OnClick = [this](Component&) { ++okClicks; };
        auto* cancel = add<BitBtn>(main, {100, 80, 75, 25});
        cancel->setCaption("&Cancel");
        cancel->OnClick = [this](Component&) { ++cancelClicks; };
    }

    Edit* digits;
    Edit* plain;
    int okClicks = 0;
    int cancelClicks = 0;
};

TEST_F(KeyboardContract, KeysAndCharactersGoDownTheFormsRoad) {
    main->Show();
    // The window system may activate the window a moment after it is shown.
    bool first = false;
    driver->call([&] { first = driver->focused(*digits); });
    driver->copyToClipboard("17");
    driver->type(*main, "4x,5p");
    bool tabbed = false;
    driver->pressKey(*main, Key::Tab);
    driver->call([&] { tabbed = driver->focused(*plain); });
    // Unfiltered, the field pastes by itself.
    driver->type(*main, "\x16");
    driver->pressKey(*main, Key::Enter);
    driver->pressKey(*main, letterKey('C'), ssAlt);
    runSteps();
    EXPECT_TRUE(first) << "the first tab stop has the focus";
    EXPECT_EQ(digits->Text(), "4.517");
    EXPECT_TRUE(tabbed);
    EXPECT_EQ(plain->Text(), "17") << "Enter and Alt+C type nothing";
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(cancelClicks, 1);
    plain->SetFocus();
    digits->SetFocus();
    EXPECT_TRUE(driver->focused(*digits)) << "the program's focus is the window system's";
}

TEST_F(KeyboardContract, AFocusTheUserMovedIsTheFormsFocus) {
    main->Show();
    bool moved = false;
    driver->click(*plain);
    driver->call([&] { moved = main->ActiveControl() == plain && driver->focused(*plain); });
    driver->type(*main, "5");
    runSteps();
    EXPECT_TRUE(moved);
    EXPECT_EQ(plain->Text(), "5");
    EXPECT_EQ(digits->Text(), "");
}

// A field that selects on a click takes the typing in place of its text; a plain one keeps its
// text and inserts where the click put the caret.
TEST_F(KeyboardContract, AClickThatFocusesAFieldSelectsItsTextWhereTheFieldAsksForIt) {
    plain->setText("04:24:50");
    plain->setSelectAllOnClick(true);
    digits->setText("12");
    main->Show();
    driver->call([&] { digits->SetFocus(); });
    driver->click(*plain);
    driver->type(*main, "04:30:00");
    driver->click(*digits);
    driver->type(*main, "3");
    runSteps();
    EXPECT_EQ(plain->Text(), "04:30:00");
    EXPECT_EQ(digits->Text().size(), 3u) << digits->Text();
}

TEST_F(KeyboardContract, AKeyThatClosesItsModalFormGoesNoFurther) {
    main->Show();
    auto* cancel = add<BitBtn>(dialog, {10, 10, 75, 25});
    cancel->setKind(BitBtnKind::Cancel);
    driver->pressKey(*dialog, Key::Escape);
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    runSteps();
    EXPECT_EQ(digits->Text(), "");
    EXPECT_EQ(plain->Text(), "");
    EXPECT_EQ(cancelClicks, 0);
}

// The list's keys are the component's: the window system's own list moves no further, and the
// program's selection and lines are what the list shows when the user goes on from there.
TEST_F(BackendContract, AFocusedListMovesItsSelectionByTheKeysOnce) {
    auto* list = add<ListBox>(main, {10, 10, 200, 80});
    list->setItems({"first", "second", "third", "fourth"});
    std::vector<int> clicks;
    list->OnClick = [&](Component&) { clicks.push_back(list->ItemIndex()); };
    main->Show();
    driver->call([&] { list->SetFocus(); });
    driver->pressKey(*main, Key::Down);
    driver->pressKey(*main, Key::Down);
    driver->call([&] { list->setItemIndex(3); });
    driver->pressKey(*main, Key::Up);
    driver->call([&] { list->setItems({"one", "two"}); });
    driver->pressKey(*main, Key::Down);
    runSteps();
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(list->ItemIndex(), 0);
}

} // namespace
} // namespace horavell::contract
