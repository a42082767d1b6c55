/*
 * Drives TTrayIcon through activation, minimising, restoring and the shell's own messages, and
 * checks what it sends to the shell and what becomes of the application window. Requests go to a
 * FakeShell, whose list takeMessages() returns and empties, so each expected list covers just what
 * was sent since the last read or clear. Mouse and menu messages are queued on the headless
 * backend and take effect when runQueued() delivers them; answers to menus and message boxes are
 * scripted before that call. State tables run through parameterised tests, while failures,
 * ownership of the application's notifications and design mode have tests of their own.
 */
#include "tray/TrayIcon.h"

#include "core/Errors.h"
#include "tests/support/FakeShell.h"
#include "tests/support/NamedCases.h"
#include "toolkit/Application.h"
#include "toolkit/Menu.h"
#include "toolkit/headless/HeadlessBackend.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {
namespace {

using test::operator<<;
using Messages = std::vector<ShellMessage>;

constexpr ShellMessage Add = ShellMessage::Add;
constexpr ShellMessage Modify = ShellMessage::Modify;
constexpr ShellMessage Delete = ShellMessage::Delete;

// The headless backend, keeping the message windows' procedures so that a test can send a
// message and read the answer, and answering every other message with a mark of its own.
class TrayBackend : public HeadlessBackend {
public:
    // Differs from 0, the answer to the icon's callback, so a test can tell a handled message from
    // one passed on.
    static constexpr std::intptr_t DefaultAnswer = 77;

    // The base gets a copy of proc first, and the original is moved into the map afterwards; the
    // other way round the base would be handed a moved-from procedure. Entries are not removed
    // when a window is destroyed, so a handle in procs does not mean that the window still exists.
    WindowHandle createMessageWindow(WindowProc proc) override {
        const WindowHandle window = HeadlessBackend::createMessageWindow(proc);
        procs[window] = std::move(proc);
        return window;
    }
    // Records the message and returns the mark without calling the base, so what reaches this
    // point has no further effect.
    std::intptr_t defaultWindowProc(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                    std::intptr_t lParam) override {
        defaulted.push_back({window, msg, wParam, lParam});
        return DefaultAnswer;
    }
    // Calls the procedure directly, past the queue, because a queued message gives the test no
    // return value. An unknown window makes at() throw.
    std::intptr_t send(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                       std::intptr_t lParam) {
        return procs.at(window)(msg, wParam, lParam);
    }

    struct Defaulted {
        WindowHandle window;
        std::uint32_t msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool operator==(const Defaulted&) const = default;
    };
    std::map<WindowHandle, WindowProc> procs;
    std::vector<Defaulted> defaulted;
};

// What a user or the program does to the component and the application.
enum class Step { Activate, Deactivate, Minimize, Restore };

// Holds the application, its backend and the two ports that a component is built on. Members are
// destroyed in reverse order, so app goes first and components still alive then can reach shell,
// os and backend from their destructors.
class TrayIconTest : public ::testing::Test {
protected:
    // Title and icon are set before any component exists, because a new component copies its first
    // tip and icon from the application.
    TrayIconTest() {
        backend.onFailure = [](const std::string& message) { ADD_FAILURE() << message; };
        app.setTitle("Horavell");
        app.setIcon(newIcon());
    }

    // Tests tell images apart by Handle(), so they count on two loads giving different handles.
    Icon newIcon() const { return app.loadIcon({0, 0, 1, 0, 1, 0}); }

    // A component as this program configures it, the application not minimised.
    TTrayIcon* newTray(bool active = true) {
        // Activation while the application is restored already sends a Delete, so the list is
        // cleared to let each test start from no requests. The application owns the component; a
        // test deletes it only to watch what its destruction does.
        auto* tray = new TTrayIcon(&app, shell, os);
        tray->setActive(active);
        shell.requests.clear();
        return tray;
    }

    // A callback message of the shell, as the icon's window gets it from the message loop.
    void mouse(const TTrayIcon* tray, std::intptr_t mouseMessage) {
        // The mouse message travels as lParam. Nothing happens until the test calls runQueued().
        backend.queueMessage(tray->trayWindow(), TTrayIcon::CallbackMessage, 0, mouseMessage);
    }

    // Turns the steps of a table into calls. Activate and Minimize can throw EOutOfResources when
    // the shell refuses the add, so a table that scripts refusals has to catch it.
    void take(TTrayIcon* tray, Step step) {
        switch (step) {
        case Step::Activate:
            tray->setActive(true);
            break;
        case Step::Deactivate:
            tray->setActive(false);
            break;
        case Step::Minimize:
            app.Minimize();
            break;
        case Step::Restore:
            app.Restore();
            break;
        }
    }

    // The ports outlive the application, which destroys the components it owns.
    FakeShell shell;
    // With major version 5 trayAvailable() is true; one test lowers it to 3 before building its
    // component to make it false.
    FakeOsVersion os{5};
    TrayBackend backend;
    Application app{backend};
};

// The tip already holds the application's title while Hint() is still empty: the two are stored
// apart, and the title is never copied into the hint. addPending() starts true because no icon has
// been added, and building the component sends no request.
TEST_F(TrayIconTest, NewComponentIsInactiveWithTheRecordFilledAndNothingSent) {
    auto* tray = new TTrayIcon(&app, shell, os);
    EXPECT_FALSE(tray->Active());
    EXPECT_EQ(tray->Hint(), "");
    EXPECT_FALSE(tray->SeparateIcon());
    EXPECT_EQ(tray->PopupMenu(), nullptr);
    EXPECT_EQ(tray->Icon().Handle(), app.Icon().Handle());
    EXPECT_TRUE(tray->trayAvailable());
    EXPECT_TRUE(tray->addPending());
    EXPECT_FALSE(tray->appMinimized());

    const NotifyIconData& data = tray->trayData();
    EXPECT_EQ(data.cbSize, 88u);
    EXPECT_NE(tray->trayWindow(), 0u);
    EXPECT_EQ(data.hWnd, tray->trayWindow());
    EXPECT_EQ(data.uID, 0u);
    EXPECT_EQ(data.uFlags, 7u);
    EXPECT_EQ(data.uCallbackMessage, 1025u);
    EXPECT_EQ(data.hIcon, app.Icon().Handle());
    EXPECT_STREQ(data.szTip, "Horavell");
    EXPECT_TRUE(shell.requests.empty());
}

// The tip a new component takes from the application's title.
struct TitleCase {
    std::string title;
    std::string tip;
    // Whether the Tip bit is expected in uFlags; an empty tip leaves it out.
    bool tipFlag;
};

// Prints the length instead of the text, so that the name of a failing case is not swamped by 65
// repeated letters. Without an operator GoogleTest would fall back to dumping the object's bytes.
std::ostream& operator<<(std::ostream& out, const TitleCase& row) {
    return out << "title of " << row.title.size() << " characters";
}

class NewTipTest : public TrayIconTest, public ::testing::WithParamInterface<TitleCase> {};

// The tip stops at 63 characters: the 65-character title of 64 b's and a c gives 63 b's. The cut
// applies to the record alone, and Hint() stays empty whatever the title was.
TEST_P(NewTipTest, TakesTheFirst63CharactersOfTheTitle) {
    app.setTitle(GetParam().title);
    auto* tray = new TTrayIcon(&app, shell, os);
    EXPECT_EQ(tray->trayData().szTip, GetParam().tip);
    EXPECT_EQ((tray->trayData().uFlags & NotifyIconFlags::Tip) != 0, GetParam().tipFlag);
    EXPECT_EQ(tray->Hint(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Titles, NewTipTest,
    ::testing::Values(TitleCase{"", "", false},
                      TitleCase{std::string(63, 'a'), std::string(63, 'a'), true},
                      TitleCase{std::string(64, 'b') + "c", std::string(63, 'b'), true}));

// Setting Hint on an active component that shows no icon (the requests fail harmlessly).
struct HintCase {
    // Becomes the test's name through caseName, so it must be unique in its table and made of
    // characters that GoogleTest accepts in names.
    const char* name;
    std::string hint;
    std::string tip;
    bool tipFlag;
    Messages sent;
};

class HintTest : public TrayIconTest, public ::testing::WithParamInterface<HintCase> {};

// The stored hint is first made equal to the title and the list cleared, so that the case "Same"
// meets an unchanged hint and sends nothing. A changed hint sends Modify even with no icon shown.
// Hint() keeps the full text while the tip is cut: 70 x's are stored, 63 reach szTip.
TEST_P(HintTest, RewritesTheTipAndSendsAModification) {
    TTrayIcon* tray = newTray();
    tray->setHint("Horavell");
    shell.requests.clear();

    tray->setHint(GetParam().hint);
    EXPECT_EQ(tray->Hint(), GetParam().hint);
    EXPECT_EQ(tray->trayData().szTip, GetParam().tip);
    EXPECT_EQ((tray->trayData().uFlags & NotifyIconFlags::Tip) != 0, GetParam().tipFlag);
    // Rewriting the tip may switch the Tip bit, but the two lowest flag bits must survive it.
    EXPECT_EQ(tray->trayData().uFlags & 3u, 3u);
    EXPECT_EQ(shell.takeMessages(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Hints, HintTest,
    ::testing::Values(HintCase{"Same", "Horavell", "Horavell", true, {}},
                      HintCase{"Shorter", "Hora", "Hora", true, {Modify}},
                      HintCase{"Long", std::string(70, 'x'), std::string(63, 'x'), true, {Modify}},
                      // No fall-back to the application's title.
                      HintCase{"Empty", "", "", false, {Modify}}),
    caseName);

// While inactive the record is still kept up to date, so the later activation works with the tip
// "Clock". That activation sends Delete, not Add, because the application is restored and no icon
// is due.
TEST_F(TrayIconTest, HintOfAnInactiveComponentChangesTheTipAndSendsNothing) {
    TTrayIcon* tray = newTray(false);
    tray->setHint("");
    EXPECT_STREQ(tray->trayData().szTip, "Horavell"); // unchanged: the stored hint was empty
    tray->setHint("Clock");
    EXPECT_STREQ(tray->trayData().szTip, "Clock");
    tray->setActive(true);
    EXPECT_EQ(shell.takeMessages(), (Messages{Delete}));
    EXPECT_EQ(shell.requests.size(), 0u);
}

// Activation sends the first Delete, the hint and the icon a Modify each, and
// setSeparateIcon(false) the last Delete although the value was false already. The hint counts as
// changed because the stored one was empty, even though the tip's text stays "Horavell". Setting
// the menu adds no request to this list.
TEST_F(TrayIconTest, ThisProgramsConfigurationWhileRestoredAddsNoIcon) {
    PopupMenu menu(&app);
    auto* tray = new TTrayIcon(&app, shell, os);
    tray->setActive(true);
    tray->setHint("Horavell");
    const Icon icon = newIcon();
    tray->setIcon(icon);
    tray->setPopupMenu(&menu);
    tray->setSeparateIcon(false);

    // Requests that name no icon: the shell refuses each, and nothing comes of it.
    EXPECT_EQ(shell.takeMessages(), (Messages{Delete, Modify, Modify, Delete}));
    EXPECT_FALSE(shell.iconShown());
    EXPECT_TRUE(tray->addPending());
    EXPECT_EQ(tray->trayData().hIcon, icon.Handle());
    EXPECT_EQ(tray->PopupMenu(), &menu);
    delete tray;
}

// ---- the states and their transitions (SeparateIcon false) ----

// What a state looks like: the application window, the icon, the component's own tracking.
struct Looks {
    bool windowVisible;
    bool windowMinimized;
    bool iconShown;
    // The component's own record of the application's state, which can differ from the window's:
    // after a refused add the window is minimised and this is still false.
    bool appMinimized;
    // True while the component has no icon in the shell, so that the next occasion calls for an
    // Add. In each state below it is the opposite of iconShown.
    bool addPending;
};
// HiddenWithoutIcon and MinimizedOnTaskbar differ in windowVisible alone, and so do InTray and
// IconOnTaskbar. That one field tells whether the user still has a taskbar button to get back
// with.
constexpr Looks Restored{true, false, false, false, true};
constexpr Looks InTray{false, true, true, true, false};
constexpr Looks HiddenWithoutIcon{false, true, false, true, true};
constexpr Looks MinimizedOnTaskbar{true, true, false, true, true};
constexpr Looks IconOnTaskbar{true, true, true, true, false};

struct Transition {
    const char* name;
    std::vector<Step> before; // from a new inactive component, application restored
    Step event;
    Looks after;
    Messages sent;
};

class TransitionTest : public TrayIconTest, public ::testing::WithParamInterface<Transition> {};

// The steps in before only build the starting state, so their requests are dropped; the expected
// list holds what the single event sent.
TEST_P(TransitionTest, LeadsToItsState) {
    TTrayIcon* tray = newTray(false);
    for (Step step : GetParam().before)
        take(tray, step);
    shell.requests.clear();

    take(tray, GetParam().event);

    const Looks& after = GetParam().after;
    EXPECT_EQ(shell.takeMessages(), GetParam().sent);
    EXPECT_EQ(backend.applicationWindowState().visible, after.windowVisible);
    EXPECT_EQ(backend.applicationWindowState().minimized, after.windowMinimized);
    EXPECT_EQ(shell.iconShown(), after.iconShown);
    EXPECT_EQ(tray->appMinimized(), after.appMinimized);
    EXPECT_EQ(tray->addPending(), after.addPending);
}

using enum Step;
// Minimising while active both adds the icon and hides the window. Activating while already
// minimised on the taskbar adds the icon but leaves the window visible, which is why IconOnTaskbar
// is a state apart from InTray. Activating again in the tray sends nothing, since no add is
// pending.
INSTANTIATE_TEST_SUITE_P(
    States, TransitionTest,
    ::testing::Values(
        Transition{"RestoredMinimizedActive", {Activate}, Minimize, InTray, {Add}},
        Transition{"RestoredMinimizedInactive", {}, Minimize, MinimizedOnTaskbar, {}},
        Transition{"InTrayRestored", {Activate, Minimize}, Restore, Restored, {Delete}},
        Transition{
            "InTrayDeactivated", {Activate, Minimize}, Deactivate, HiddenWithoutIcon, {Delete}},
        Transition{"InTrayActivatedAgain", {Activate, Minimize}, Activate, InTray, {}},
        Transition{"HiddenActivated", {Activate, Minimize, Deactivate}, Activate, InTray, {Add}},
        // Inactive, so nothing is sent: the icon is already gone.
        Transition{"HiddenRestored", {Activate, Minimize, Deactivate}, Restore, Restored, {}},
        Transition{"OnTaskbarRestored", {Minimize}, Restore, Restored, {}},
        Transition{"OnTaskbarActivated", {Minimize}, Activate, IconOnTaskbar, {Add}},
        Transition{"IconOnTaskbarRestored", {Minimize, Activate}, Restore, Restored, {Delete}}),
    caseName);

// An active component takes its icon away with it, and an inactive one sends nothing when
// destroyed.
TEST_F(TrayIconTest, DestroyingDeletesTheIconOnlyWhenActive) {
    TTrayIcon* active = newTray();
    app.Minimize();
    ASSERT_TRUE(shell.iconShown());
    shell.requests.clear();
    const WindowHandle window = active->trayWindow();
    delete active;
    EXPECT_EQ(shell.takeMessages(), (Messages{Delete}));
    EXPECT_FALSE(shell.iconShown());
    // TrayBackend keeps the procedure after the window is gone, so the late message goes through
    // the queue, which knows live windows, and not through send().
    EXPECT_EQ(backend.procs.count(window), 1u);
    // The window went with the component: a late callback is lost, not delivered.
    backend.queueMessage(window, TTrayIcon::CallbackMessage, 0, 517);
    backend.runQueued();

    delete newTray(false);
    EXPECT_TRUE(shell.requests.empty());
}

// ---- SeparateIcon ----

TEST_F(TrayIconTest, SeparateIconStaysInEveryStateAndPopsTheMenuUpOverAVisibleWindow) {
    // With SeparateIcon the icon is added at once, even while restored, and minimising and
    // restoring send nothing more. The menu then opens although the window is visible, which a
    // plain icon does not allow.
    PopupMenu menu(&app);
    TTrayIcon* tray = newTray();
    tray->setPopupMenu(&menu);
    tray->setSeparateIcon(true);
    EXPECT_EQ(shell.takeMessages(), (Messages{Add}));
    EXPECT_TRUE(shell.iconShown());

    app.Minimize();
    app.Restore();
    EXPECT_TRUE(shell.requests.empty());
    EXPECT_TRUE(shell.iconShown());
    EXPECT_TRUE(backend.applicationWindowState().visible);

    mouse(tray, 517);
    // The dismissal is scripted before the queue runs, because the menu opens and waits inside
    // runQueued().
    backend.dismissMenu();
    backend.runQueued();
    EXPECT_EQ(backend.menus().size(), 1u);
}

// Cleared while minimised, the icon stays, since it is then the ordinary tray icon of a minimised
// program. Cleared while restored, it is deleted and an add is pending again.
TEST_F(TrayIconTest, ClearingSeparateIconRemovesTheIconOnlyWhileRestored) {
    TTrayIcon* tray = newTray();
    tray->setSeparateIcon(true);
    app.Minimize();
    shell.requests.clear();
    tray->setSeparateIcon(false);
    EXPECT_TRUE(shell.requests.empty());
    EXPECT_TRUE(shell.iconShown());

    tray->setSeparateIcon(true);
    app.Restore();
    tray->setSeparateIcon(false);
    // The list was not emptied since the first clearing, so a lone Delete also proves that setting
    // SeparateIcon again and restoring with the icon in place sent nothing.
    EXPECT_EQ(shell.takeMessages(), (Messages{Delete}));
    EXPECT_FALSE(shell.iconShown());
    EXPECT_TRUE(tray->addPending());
}

// ---- the shell's callbacks ----

struct MouseCase {
    const char* name;
    std::vector<std::intptr_t> messages;
    std::vector<std::string> events;
};

class MouseTest : public TrayIconTest, public ::testing::WithParamInterface<MouseCase> {};

// The handlers log into one list, so the order between different events is checked along with
// their number.
TEST_P(MouseTest, FiresTheEventsOfTheMouseMessages) {
    TTrayIcon* tray = newTray();
    std::vector<std::string> events;
    tray->OnClick = [&](Component& sender) {
        EXPECT_EQ(&sender, tray);
        events.push_back("click");
    };
    tray->OnDblClick = [&](Component& sender) {
        EXPECT_EQ(&sender, tray);
        events.push_back("dblclick");
    };
    tray->OnRightClick = [&](Component&, MouseButton, ShiftState, int, int) {
        events.push_back("right");
    };
    for (std::intptr_t message : GetParam().messages)
        mouse(tray, message);
    backend.runQueued();
    EXPECT_EQ(events, GetParam().events);
}

// Message 514 fires the click, 515 the double click and 517 the right click. The press 513 fires
// nothing, so the four messages of a double click give click, dblclick, click: an OnClick handler
// runs twice around it.
INSTANTIATE_TEST_SUITE_P(
    Messages, MouseTest,
    ::testing::Values(MouseCase{"LeftUp", {514}, {"click"}},
                      // The double click comes between the releases of its two presses.
                      MouseCase{
                          "DoubleClick", {513, 514, 515, 514}, {"click", "dblclick", "click"}},
                      MouseCase{"RightUp", {517}, {"right"}},
                      // Moves, presses, the right double click and the middle button.
                      MouseCase{"Others", {512, 513, 516, 518, 519, 520, 521}, {}}),
    caseName);

// The callback is recognised by its message number: a wParam of 9, unlike the record's uID of 0,
// is still answered with 0 and not passed on. Message 1024, one below CallbackMessage, goes to the
// default even though its lParam 517 would mean a right click in a callback.
TEST_F(TrayIconTest, TheCallbackIsAnsweredWithZeroAndOtherMessagesByTheDefault) {
    TTrayIcon* tray = newTray();
    const WindowHandle window = tray->trayWindow();
    EXPECT_EQ(backend.send(window, TTrayIcon::CallbackMessage, 9, 514), 0);
    EXPECT_TRUE(backend.defaulted.empty());
    EXPECT_EQ(backend.send(window, 1024, 5, 517), TrayBackend::DefaultAnswer);
    EXPECT_EQ(backend.send(window, 0x0112, 6, 7), TrayBackend::DefaultAnswer);
    EXPECT_EQ(backend.defaulted, (std::vector<TrayBackend::Defaulted>{{window, 1024, 5, 517},
                                                                      {window, 0x0112, 6, 7}}));
}

// A right-button release: the menu pops up only where the user cannot reach the window.
struct RightCase {
    const char* name;
    bool menu;
    std::vector<Step> before; // from an active component, application restored
    // Applied after the steps in before. Setting false in the tray leaves the icon there, so the
    // InTray case still starts from a shown icon.
    bool separateIcon;
    bool popsUp;
};

class RightButtonTest : public TrayIconTest, public ::testing::WithParamInterface<RightCase> {};

// OnRightClick fires in each case, with or without a menu, and gets the cursor position 300,740.
// Where a menu pops up, the handler runs after it has closed, which the menuOpen() check inside
// the handler verifies.
TEST_P(RightButtonTest, PopsTheMenuUpAtTheCursorAndThenFiresOnRightClick) {
    const RightCase& c = GetParam();
    PopupMenu menu(&app);
    TTrayIcon* tray = newTray(false);
    for (Step step : c.before)
        take(tray, step);
    if (c.menu)
        tray->setPopupMenu(&menu);
    tray->setSeparateIcon(c.separateIcon);
    std::vector<std::string> events;
    tray->OnRightClick = [&](Component& sender, MouseButton button, ShiftState shift, int x,
                             int y) {
        EXPECT_EQ(&sender, tray);
        EXPECT_EQ(button, MouseButton::Right);
        EXPECT_EQ(shift, ssNone);
        EXPECT_FALSE(backend.menuOpen());
        events.push_back("right " + std::to_string(x) + "," + std::to_string(y));
    };

    backend.setCursorPos({300, 740});
    mouse(tray, 517);
    // Scripted just where a menu is expected, because the fixture turns any complaint of the
    // backend into a test failure.
    if (c.popsUp)
        backend.dismissMenu();
    backend.runQueued();

    // A fatal assertion, since the next check reads the first menu by index.
    ASSERT_EQ(backend.menus().size(), c.popsUp ? 1u : 0u);
    if (c.popsUp) {
        EXPECT_EQ(backend.menus()[0].at, (Point{300, 740}));
    }
    EXPECT_EQ(events, std::vector<std::string>{"right 300,740"});
}

// A menu pops up when one is set and either the window is hidden or SeparateIcon is on. Each false
// case breaks one part of that: no menu, or a window the user can still reach.
INSTANTIATE_TEST_SUITE_P(
    Cases, RightButtonTest,
    ::testing::Values(RightCase{"InTray", true, {Activate, Minimize}, false, true},
                      RightCase{"Restored", true, {Activate}, false, false},
                      RightCase{"RestoredSeparateIcon", true, {Activate}, true, true},
                      RightCase{"NoMenu", false, {Activate, Minimize}, false, false},
                      // Activated while minimised on the taskbar: the window is still visible.
                      RightCase{"IconOnTaskbar", true, {Minimize, Activate}, false, false}),
    caseName);

// Choosing an item closes the menu, but its handler waits until OnRightClick has returned, so
// "right" comes before "tweak". The item can therefore restore the application, and so delete the
// icon, without doing it in the middle of the click's handling.
TEST_F(TrayIconTest, AChoiceFromTheMenuRunsAfterTheRightClickIsHandled) {
    PopupMenu menu(&app);
    auto* item = new MenuItem(&menu);
    item->setCaption("&Tweak...");
    std::vector<std::string> events;
    item->OnClick = [&](Component&) {
        events.push_back("tweak");
        app.Restore();
    };
    TTrayIcon* tray = newTray();
    tray->setPopupMenu(&menu);
    tray->OnRightClick = [&](Component&, MouseButton, ShiftState, int, int) {
        events.push_back("right");
    };
    app.Minimize();
    mouse(tray, 517);
    backend.chooseMenuItem("&Tweak...");
    backend.runQueued();
    EXPECT_EQ(events, (std::vector<std::string>{"right", "tweak"}));
    EXPECT_FALSE(shell.iconShown());
    EXPECT_TRUE(backend.applicationWindowState().visible);
}

// ---- the refused add ----

TEST_F(TrayIconTest, ARefusedAddReportsTheErrorAndLeavesTheProgramOnTheTaskbar) {
    // Minimising goes through the message loop here, so the exception ends in a message box, which
    // adds a full stop to its text; a direct app.Minimize() throws to the caller instead. The add
    // fails before the window is hidden, so the user keeps the taskbar button. OnMinimize does not
    // fire and appMinimized() stays false.
    TTrayIcon* tray = newTray();
    int minimized = 0;
    tray->OnMinimize = [&](Component&) { ++minimized; };
    shell.refuseAdds = 1;
    backend.minimizeFromTaskbar();
    backend.answerMessageBox();
    backend.runQueued();

    EXPECT_EQ(backend.messageBoxTexts(),
              std::vector<std::string>{"Cannot create shell notification icon."});
    EXPECT_EQ(backend.messageBoxes()[0].icon, MessageBoxIcon::Error);
    EXPECT_TRUE(backend.applicationWindowState().visible);
    EXPECT_TRUE(backend.applicationWindowState().minimized);
    EXPECT_FALSE(shell.iconShown());
    EXPECT_TRUE(tray->addPending());
    EXPECT_FALSE(tray->appMinimized());
    EXPECT_EQ(minimized, 0);
}

// Two refusals make the first two calls throw, and the third adds the icon. Setting Active to the
// value it already has must therefore not return early while an add is pending, or there would be
// no way to retry.
TEST_F(TrayIconTest, SettingActiveRaisesTheRefusalAndTheNextAttemptsAddAgain) {
    TTrayIcon* tray = newTray(false);
    app.Minimize();
    shell.refuseAdds = 2;
    try {
        tray->setActive(true);
        FAIL() << "no error";
    } catch (const EOutOfResources& error) {
        EXPECT_STREQ(error.what(), "Cannot create shell notification icon");
    }
    EXPECT_THROW(tray->setActive(true), EOutOfResources);
    tray->setActive(true);
    EXPECT_EQ(shell.takeMessages(), (Messages{Add, Add, Add}));
    EXPECT_TRUE(shell.iconShown());
    EXPECT_FALSE(tray->addPending());
}

// After the refused Add the application still counts as minimised, so Restore() runs and sends a
// Delete for an icon that was never there. The second Minimize() adds again because the add stayed
// pending.
TEST_F(TrayIconTest, AfterARefusedAddTheNextMinimizeAddsAgain) {
    TTrayIcon* tray = newTray();
    shell.refuseAdds = 1;
    EXPECT_THROW(app.Minimize(), EOutOfResources);
    app.Restore();
    app.Minimize();
    EXPECT_EQ(shell.takeMessages(), (Messages{Add, Delete, Add}));
    EXPECT_TRUE(shell.iconShown());
    EXPECT_TRUE(tray->appMinimized());
}

TEST_F(TrayIconTest, WithoutANotificationAreaNothingIsSentAndMinimizingStillHides) {
    // Lowered before the component is built. This is a system version without a tray, unlike
    // notificationArea = false below: here minimising still hides the window, and even destruction
    // sends no Delete.
    os.major = 3;
    PopupMenu menu(&app);
    TTrayIcon* tray = newTray();
    tray->setPopupMenu(&menu);
    tray->setHint("Clock");
    tray->setSeparateIcon(true);
    tray->setIcon(newIcon());
    app.Minimize();
    EXPECT_FALSE(tray->trayAvailable());
    EXPECT_FALSE(backend.applicationWindowState().visible);
    mouse(tray, 517);
    backend.dismissMenu();
    backend.runQueued();
    EXPECT_EQ(backend.menus().size(), 1u);
    app.Restore();
    delete tray;
    EXPECT_TRUE(shell.requests.empty());
}

// ---- a desktop without any notification area ----

TEST_F(TrayIconTest, WithoutANotificationAreaMinimizingStaysOnTheTaskbarAndSaysSoOnce) {
    // A missing area is no error: no Add is tried, OnMinimize fires in both rounds and
    // appMinimized() turns true, whereas a refused add does neither. The window stays on the
    // taskbar because an icon could not bring it back.
    TTrayIcon* tray = newTray();
    int minimized = 0;
    tray->OnMinimize = [&](Component&) { ++minimized; };
    shell.notificationArea = false;
    for (int round = 0; round < 2; ++round) {
        backend.minimizeFromTaskbar();
        // The message appears in the first round alone, so the second has no box to answer.
        if (round == 0)
            backend.answerMessageBox();
        backend.runQueued();
        EXPECT_TRUE(backend.applicationWindowState().visible);
        EXPECT_TRUE(backend.applicationWindowState().minimized);
        EXPECT_TRUE(tray->appMinimized());
        EXPECT_TRUE(tray->addPending());
        app.Restore();
    }
    EXPECT_EQ(backend.messageBoxTexts(),
              std::vector<std::string>{TTrayIcon::NoNotificationAreaMessage});
    EXPECT_EQ(backend.messageBoxes()[0].icon, MessageBoxIcon::None);
    EXPECT_EQ(minimized, 2);
    // Both Deletes come from the two Restore() calls, which send one without asking whether an
    // icon was added.
    EXPECT_EQ(shell.takeMessages(), (Messages{Delete, Delete})) << "no add is tried";

    // A notification area that appears later takes the icon at the next minimise.
    shell.notificationArea = true;
    app.Minimize();
    EXPECT_EQ(shell.takeMessages(), Messages{Add});
    EXPECT_FALSE(backend.applicationWindowState().visible);
}

// The restart finds an active, minimised component with an add pending, so it adds the icon and
// then hides the window that had been left on the taskbar.
TEST_F(TrayIconTest, ANotificationAreaThatAppearsTakesTheWindowLeftOnTheTaskbar) {
    TTrayIcon* tray = newTray();
    shell.notificationArea = false;
    backend.minimizeFromTaskbar();
    backend.answerMessageBox();
    backend.runQueued();
    ASSERT_TRUE(backend.applicationWindowState().minimized);
    // Called for its side effect of emptying the list.
    shell.takeMessages();

    shell.notificationArea = true;
    shell.restart();
    EXPECT_EQ(shell.takeMessages(), Messages{Add});
    EXPECT_TRUE(shell.iconShown());
    EXPECT_FALSE(backend.applicationWindowState().visible);
    EXPECT_FALSE(tray->addPending());

    // A window shown meanwhile stays: the icon is not due.
    app.Restore();
    shell.restart();
    EXPECT_TRUE(backend.applicationWindowState().visible);
    // The one Delete belongs to Restore(); the restart itself sends nothing for a restored
    // application.
    EXPECT_EQ(shell.takeMessages(), Messages{Delete});
}

// The window must never stay hidden without an icon to reach it, so losing the area shows it
// again, minimised on the taskbar. An inactive component does not react to the loss; the check is
// made up for when it is activated, which finds no area and brings the window back. Neither path
// shows a message box.
TEST_F(TrayIconTest, ANotificationAreaThatGoesAwayBringsTheHiddenWindowBackMinimized) {
    TTrayIcon* tray = newTray();
    app.Minimize();
    ASSERT_FALSE(backend.applicationWindowState().visible);
    shell.vanish();
    EXPECT_TRUE(backend.applicationWindowState().visible);
    EXPECT_TRUE(backend.applicationWindowState().minimized);
    EXPECT_TRUE(tray->addPending());

    // About while the area was gone: the icon cannot come back, the window does.
    shell.notificationArea = true;
    app.Restore();
    app.Minimize();
    tray->setActive(false);
    shell.vanish();
    EXPECT_FALSE(backend.applicationWindowState().visible) << "the About box stands for it";
    tray->setActive(true);
    EXPECT_TRUE(backend.applicationWindowState().visible);
    EXPECT_TRUE(backend.applicationWindowState().minimized);
    EXPECT_TRUE(backend.messageBoxTexts().empty());
}

// With the window already restored there is nothing to bring back, so it must not be minimised.
TEST_F(TrayIconTest, ANotificationAreaThatGoesAwayLeavesARestoredWindowAlone) {
    newTray();
    shell.vanish();
    EXPECT_TRUE(backend.applicationWindowState().visible);
    EXPECT_FALSE(backend.applicationWindowState().minimized);
}

// ---- the menu as a notification area draws it ----

TEST_F(TrayIconTest, TheMenuIsGivenToTheShellAndKeptInStepWithItsItems) {
    // The shell holds a copy of the items, so a change to an item has to be passed on: checking,
    // deleting and replacing the menu each update shell.menu.
    PopupMenu menu(&app);
    auto* tweak = new MenuItem(&menu);
    tweak->setCaption("&Tweak...");
    auto* hints = new MenuItem(&menu);
    hints->setCaption("&Display Hints");
    hints->setCheckable(true);
    TTrayIcon* tray = newTray();
    tray->setPopupMenu(&menu);
    EXPECT_EQ(shell.menu,
              (std::vector<ShellMenuItem>{{"&Tweak...", false, false, true, true},
                                          {"&Display Hints", true, false, true, true}}));

    // Kept as a base because the setup above has already given the menu an unspecified number of
    // times; what counts is one more after a real change and none after a repeated value.
    const int given = shell.menusGiven;
    hints->setChecked(true);
    EXPECT_TRUE(shell.menu.at(1).checked);
    hints->setChecked(true);
    EXPECT_EQ(shell.menusGiven, given + 1) << "no change, nothing given";
    delete tweak;
    EXPECT_EQ(shell.menu.size(), 1u);

    tray->setPopupMenu(nullptr);
    EXPECT_TRUE(shell.menu.empty());
    hints->setChecked(false);
    EXPECT_TRUE(shell.menu.empty()) << "a menu no longer the icon's is not followed";
}

TEST_F(TrayIconTest, AChoiceInTheShellsMenuRunsTheItemsHandler) {
    PopupMenu menu(&app);
    std::vector<std::string> events;
    for (const char* caption : {"&Tweak...", "&Help...", "&Exit"}) {
        auto* item = new MenuItem(&menu);
        item->setCaption(caption);
        // The caption is captured as a pointer, which stays valid after the loop because it points
        // to a string literal.
        item->OnClick = [&events, caption](Component&) { events.push_back(caption); };
    }
    menu.Items()[1]->setEnabled(false);
    TTrayIcon* tray = newTray();
    tray->setPopupMenu(&menu);
    app.Minimize();
    // The shell names the chosen item by its index in wParam. Index 2 runs "&Exit", 1 is disabled,
    // 3 is past the three items and 0 runs "&Tweak...", so two of the four choices have an effect.
    for (std::uintptr_t index : {2u, 1u, 3u, 0u})
        backend.queueMessage(tray->trayWindow(), ShellMenuCommand, index, 0);
    backend.runQueued();
    // A disabled item and an index past the menu (a stale choice) run nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"&Exit", "&Tweak..."}));
}

// A point given by the shell wins over the cursor: with the cursor at 5,6 both the menu and
// OnRightClick get 900,20. In the right-button cases above the shell gives no point and the cursor
// position is used.
TEST_F(TrayIconTest, TheMenuOpensWhereTheShellSaysTheClickWas) {
    PopupMenu menu(&app);
    TTrayIcon* tray = newTray();
    tray->setPopupMenu(&menu);
    std::vector<Point> clicks;
    tray->OnRightClick = [&](Component&, MouseButton, ShiftState, int x, int y) {
        clicks.push_back({x, y});
    };
    app.Minimize();
    backend.setCursorPos({5, 6});
    shell.point = ScreenPoint{900, 20};
    mouse(tray, 517);
    backend.dismissMenu();
    backend.runQueued();
    ASSERT_EQ(backend.menus().size(), 1u);
    EXPECT_EQ(backend.menus()[0].at, (Point{900, 20}));
    EXPECT_EQ(clicks, std::vector<Point>{(Point{900, 20})});
}

// ---- the notification area started afresh ----

struct RestartCase {
    const char* name;
    std::vector<Step> before; // from an inactive component, application restored
    int refusedAdds;          // of the adds in `before`
    Messages sent;
    bool iconShown;
};

class ShellRestartTest : public TrayIconTest, public ::testing::WithParamInterface<RestartCase> {};

// A restarted area has lost its icons, so an icon that is due is added again without a Delete
// before it.
TEST_P(ShellRestartTest, AddsTheIconAgainWhereItIsDue) {
    const RestartCase& c = GetParam();
    TTrayIcon* tray = newTray(false);
    shell.refuseAdds = c.refusedAdds;
    for (Step step : c.before) {
        // A refused add throws out of the step but leaves the component as it should be for the
        // case, so the error is dropped. The refusal is used up by then, and the restart's Add
        // succeeds.
        try {
            take(tray, step);
        } catch (const EOutOfResources&) {
        }
    }
    shell.requests.clear();
    shell.restart();
    EXPECT_EQ(shell.takeMessages(), c.sent);
    EXPECT_EQ(shell.iconShown(), c.iconShown);
    EXPECT_EQ(tray->addPending(), !c.iconShown);
}

// An icon is due when the component is active and the application minimised; Restored and Inactive
// each lack one of the two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellRestartTest,
    ::testing::Values(RestartCase{"InTray", {Activate, Minimize}, 0, {Add}, true},
                      RestartCase{"Restored", {Activate}, 0, {}, false},
                      RestartCase{"Inactive", {Minimize}, 0, {}, false},
                      // The tray appears after an add found none.
                      RestartCase{"AfterARefusedAdd", {Minimize, Activate}, 1, {Add}, true}),
    caseName);

// Whatever links the shell's restart to the component must be undone by its destructor, or the
// shell would call into a deleted object.
TEST_F(TrayIconTest, AComponentGoneIgnoresARestartedShell) {
    delete newTray();
    shell.requests.clear();
    shell.restart();
    EXPECT_TRUE(shell.requests.empty());
}

// ---- Icon ----

TEST_F(TrayIconTest, SettingIconTakesTheImageAndChangingTheObjectInPlaceDoesNot) {
    // Setting the icon it already has sends nothing. A different one is written to the record and
    // sent as Modify. Assigning to the object behind Icon() goes past the setter, so the record
    // keeps the old handle and the Modify sent for the new hint still carries it; a new image has
    // to go through setIcon().
    TTrayIcon* tray = newTray();
    app.Minimize();
    shell.requests.clear();

    tray->setIcon(tray->Icon());
    EXPECT_TRUE(shell.requests.empty());

    const Icon other = newIcon();
    tray->setIcon(other);
    EXPECT_EQ(tray->Icon().Handle(), other.Handle());
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].message, Modify);
    EXPECT_EQ(shell.requests[0].icon, other.Handle());

    tray->Icon().Assign(newIcon());
    tray->setHint("Clock");
    ASSERT_EQ(shell.requests.size(), 2u);
    EXPECT_EQ(shell.requests[1].icon, other.Handle());
}

// ---- the application's notifications ----

TEST_F(TrayIconTest, EventsFollowTheApplicationsNotificationsWithItAsSender) {
    // The handlers run between the steps of a transition: OnMinimize sees the icon already added,
    // and OnRestore sees it already deleted while appMinimized() is still true.
    TTrayIcon* tray = newTray();
    std::vector<std::string> events;
    tray->OnMinimize = [&](Component& sender) {
        EXPECT_EQ(&sender, &app);
        EXPECT_TRUE(shell.iconShown());
        events.push_back("minimize");
    };
    tray->OnRestore = [&](Component& sender) {
        EXPECT_EQ(&sender, &app);
        EXPECT_FALSE(shell.iconShown());
        EXPECT_TRUE(tray->appMinimized());
        events.push_back("restore");
    };
    app.Minimize();
    app.Restore();
    EXPECT_EQ(events, (std::vector<std::string>{"minimize", "restore"}));
    EXPECT_FALSE(tray->appMinimized());
}

// appMinimized() is cleared after OnRestore returns, so a handler that throws leaves it true
// although the window is back and the icon gone.
TEST_F(TrayIconTest, AFailingOnRestoreLeavesTheApplicationCountedMinimized) {
    TTrayIcon* tray = newTray();
    tray->OnRestore = [](Component&) { throw Error("restore failed"); };
    app.Minimize();
    EXPECT_THROW(app.Restore(), Error);
    EXPECT_TRUE(tray->appMinimized());
    EXPECT_TRUE(backend.applicationWindowState().visible);
    EXPECT_FALSE(shell.iconShown());
}

// The component takes over the application's OnMinimize and OnRestore when it is built, so the
// handlers set before stay silent while it lives. Its destructor puts them back.
TEST_F(TrayIconTest, TheNotificationsAreHandedBackWhenTheComponentGoes) {
    std::vector<std::string> calls;
    app.OnMinimize = [&](Component&) { calls.push_back("minimize"); };
    app.OnRestore = [&](Component&) { calls.push_back("restore"); };
    TTrayIcon* tray = newTray();
    app.Minimize();
    app.Restore();
    EXPECT_TRUE(calls.empty());

    delete tray;
    shell.requests.clear();
    app.Minimize();
    app.Restore();
    EXPECT_EQ(calls, (std::vector<std::string>{"minimize", "restore"}));
    EXPECT_TRUE(shell.requests.empty());
}

// Each component saves the handlers it finds and installs its own, so the later one gets the
// calls. Deleting it reinstates the earlier one's, which then works as usual, icon included.
TEST_F(TrayIconTest, OfTwoComponentsTheLaterHoldsTheNotificationsAndTheEarlierGetsThemBack) {
    TTrayIcon* first = newTray();
    TTrayIcon* second = newTray();
    std::vector<std::string> calls;
    first->OnMinimize = [&](Component&) { calls.push_back("first"); };
    second->OnMinimize = [&](Component&) { calls.push_back("second"); };
    app.Minimize();
    app.Restore();
    delete second;
    app.Minimize();
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(first->appMinimized());
    EXPECT_TRUE(shell.iconShown());
}

// The first must not restore the saved handlers when it goes, because the application's are now
// the second's. The second later puts back what it had saved from the first, so that handler has
// to remain callable after the first is deleted and lead to the original.
TEST_F(TrayIconTest, AComponentThatGoesFirstLeavesTheLatersNotificationsAlone) {
    int original = 0;
    app.OnMinimize = [&](Component&) { ++original; };
    TTrayIcon* first = newTray();
    TTrayIcon* second = newTray();
    int secondCalls = 0;
    second->OnMinimize = [&](Component&) { ++secondCalls; };
    delete first;
    app.Minimize();
    app.Restore();
    EXPECT_EQ(secondCalls, 1);
    // The second hands back the first's hold, which passes on to what was there before it.
    delete second;
    app.Minimize();
    // Exactly 1: the earlier minimise went to the second alone.
    EXPECT_EQ(original, 1);
}

// ---- design mode ----

TEST_F(TrayIconTest, InDesignModeNothingIsTakenOverOrAddedButTheDeleteStillGoesOut) {
    // Design mode comes from the owner, so the component is owned by a designing one and not by
    // app directly. It then creates no window and leaves the application's notifications in place,
    // and its setters store their values without sending a request.
    Component designer(&app);
    designer.setDesigning(true);
    int appMinimized = 0;
    app.OnMinimize = [&](Component&) { ++appMinimized; };
    auto* tray = new TTrayIcon(&designer, shell, os);
    EXPECT_TRUE(tray->designMode());
    EXPECT_EQ(tray->trayWindow(), 0u);
    EXPECT_TRUE(backend.procs.empty());

    tray->setActive(true);
    tray->setSeparateIcon(true);
    tray->setHint("Clock");
    const Icon icon = newIcon();
    tray->setIcon(icon);
    app.Minimize();
    EXPECT_EQ(appMinimized, 1);
    EXPECT_TRUE(shell.requests.empty());
    EXPECT_EQ(tray->Hint(), "Clock");

    // The record stays zeroed but for the icon that setting Icon wrote.
    const NotifyIconData& data = tray->trayData();
    EXPECT_EQ(data.cbSize, 0u);
    EXPECT_EQ(data.hWnd, 0u);
    EXPECT_EQ(data.uFlags, 0u);
    EXPECT_EQ(data.uCallbackMessage, 0u);
    EXPECT_STREQ(data.szTip, "");
    EXPECT_EQ(data.hIcon, icon.Handle());

    // The destructor does not hold back as the setters do: it sends a Delete built from the zeroed
    // record, so the request's window and size are both 0.
    delete tray;
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].message, Delete);
    EXPECT_EQ(shell.requests[0].window, 0u);
    EXPECT_EQ(shell.requests[0].size, 0u);
}

} // namespace
} // namespace horavell::test
