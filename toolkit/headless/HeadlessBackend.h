#pragma once

#include "toolkit/Backend.h"
#include "toolkit/Control.h"
#include "toolkit/Events.h"
#include "toolkit/Form.h"
#include "toolkit/Input.h"
#include "toolkit/MenuKeyboard.h"
#include "toolkit/MessageWindows.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace horavell {

class Edit;
class Form;
class HeadlessPeer;

// Thrown by the headless backend when a test's script cannot go on: a wait (the main loop, a
// modal form, a message box, a popup menu) found nothing left to do, or a queued step met a
// state in which a user could not have done it (a message box answered when none is open, a
// click on a disabled control). Deliberately no std::exception, so that no dispatch point
// catches it: it ends the test.
struct HeadlessFailure {
    std::string message;
};

// A backend without a window system: the program runs on it from main on, driven by a script of
// user actions that the test queues beforehand (or from handlers while it runs).
//
//     backend.advance(1000);              // a second passes: the timers due fire in order
//     backend.answerMessageBox();         // the box the tick opened gets its OK
//     backend.call([&] { app.MainForm()->Close(); });
//     app.Run();
//     EXPECT_EQ(backend.messageBoxes().at(0).text, "...");
//
// Each loop (the main loop and every nested modal wait) takes the steps from the queue in order
// and runs each inside the application's dispatch, until its own end has come. What the program
// posts (deferred calls, menu commands, the quit request, messages) runs before the next step of
// the script, as a real queue would deliver it before the user's next action. Steps that name a
// control find it by Name in the active form (the form shown last that is still shown and
// enabled) when they run, so they may name a dialog's controls before the dialog exists.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // ---- the script: steps a user would take, queued in order ----

    // Time passes: the timer clock moves on by ms, firing every timer due in order of time,
    // each tick an event of its own. A nested wait inside a tick takes the next steps.
    void advance(std::uint32_t ms);
    // The system reports `handle` ready: every wait on it ends, each an event of its own.
    void makeReady(WaitHandle handle);
    // A mouse click on a control of the active form (a button, a radio button, or an edit field
    // or scroll bar, which then take the focus).
    void click(const std::string& name);
    // A key pressed on the active form, down its keyboard road (Form::routeKey): its own keys
    // first, then the character the key types (Backspace 0x08, Ctrl+letter 0x01..0x1A).
    void pressKey(Key key, ShiftState shift = ssNone);
    // Characters typed into the active form, one by one, down the form's keyboard road
    // (Form::routeChar): into the focused edit field through its OnKeyPress, else as
    // Form::KeyChar. The field then does as a native one, the caret at the end: a printable
    // character is appended, 0x08 deletes the last one, 0x16 pastes the clipboard, 0x03 and 0x18
    // copy and cut a selection, 0x1A undoes the last change, other control characters do
    // nothing; while all its text is selected (as it is once the field got the focus by Tab or
    // from the program, and by a click where the field selects on it, Edit::SelectAllOnClick)
    // the first of these replaces it.
    void typeText(const std::string& text);
    // The named scroll bar of the active form moved by the user.
    void scroll(const std::string& name, ScrollCode code, int thumbPosition = 0);
    // The thumb dragged through these positions and let go at the last.
    void dragThumb(const std::string& name, const std::vector<int>& positions);
    // The close box of the active form (also what Alt+F4 and the system menu's Close do).
    void clickCloseBox();
    // In the open popup menu: choose the item of that caption ("&Exit"), or dismiss the menu.
    void chooseMenuItem(const std::string& caption);
    void dismissMenu();
    // A key pressed in the open popup menu, as the menu's keyboard takes it (MenuKeyboard.h).
    void pressMenuKey(Key key);
    // The open message box gets its answer: OK, or Yes or No for a question.
    void answerMessageBox(MessageBoxAnswer answer = MessageBoxAnswer::Ok);
    // The taskbar button's commands.
    void minimizeFromTaskbar();
    void restoreFromTaskbar();
    void closeFromTaskbar();
    // The desktop announced a change of settings.
    void changeSettings();
    // The session ends (shutdown or log-off): the session is asked, then told it ends.
    void endSession();
    // A step of the test's own, run dispatched in its turn.
    void call(std::function<void()> step);
    // A message to a message window (the tray's callbacks), sent in its turn of the script.
    // (postMessage, called by the program, puts it before the script's next step.)
    void queueMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                      std::intptr_t lParam);

    // Runs the queued steps outside of any loop, until the queue is empty.
    void runQueued();

    // ---- the desktop ----
    void setCursorPos(Point pos) { m_cursor = pos; }
    // At most this many system timers at a time; more requests get none.
    void setTimerLimit(std::size_t limit) { m_timerLimit = limit; }
    std::string clipboard;
    // Runs as the timer clock moves on, with the milliseconds it moves, before the ticks then
    // due (a test keeps its fake clock in step here).
    std::function<void(std::uint32_t ms)> onClockAdvance;
    // Reports a failure before HeadlessFailure is thrown; by default written to stderr. A test
    // suite points it at its framework's failure macro.
    std::function<void(const std::string& message)> onFailure;

    // ---- what a test looks at ----
    struct MessageBoxRecord {
        std::string title;
        std::string text;
        MessageBoxIcon icon = MessageBoxIcon::None;
        MessageBoxButtons buttons = MessageBoxButtons::Ok;
    };
    const std::vector<MessageBoxRecord>& messageBoxes() const { return m_messageBoxes; }
    // The texts of the message boxes shown, in order.
    std::vector<std::string> messageBoxTexts() const;
    bool messageBoxOpen() const { return openWait(Wait::MessageBox) != nullptr; }

    struct MenuItemRecord {
        std::string caption;
        bool checked = false;
        bool columnBreak = false;
    };
    struct MenuRecord {
        Point at;
        std::vector<MenuItemRecord> items;
    };
    const std::vector<MenuRecord>& menus() const { return m_menus; }
    bool menuOpen() const { return openWait(Wait::Menu) != nullptr; }

    // The state a control's peer was last given, as a window system would show it.
    struct Rendered {
        ControlKind kind = ControlKind::Form;
        std::string text;
        Rect bounds;
        bool visible = false;
        bool enabled = true;
        bool focused = false;
        std::string hint;
        Font font;
        Color color = Color::BtnFace;
        bool checked = false;
        int min = 0;
        int max = 0;
        int largeChange = 0;
        int position = 0;
        bool isDefault = false;
        FormPosition formPosition{};
        FormDisplay display = FormDisplay::Hidden; // a form's
        bool selectedAll = false;                  // an edit field's whole text is selected
        int refreshes = 0;                         // how often the kind-specific look was re-read
    };
    // nullptr while the control has no peer.
    const Rendered* rendered(const Control& control) const;

    struct AppWindowState {
        std::string title;
        bool visible = true;
        bool minimized = false;
        std::uintptr_t iconHandle = 0;
    };
    const AppWindowState& applicationWindowState() const { return m_appWindow; }
    const HintStyle& hintStyle() const { return m_hintStyle; }
    // What the program had assistive technology speak, oldest first.
    const std::vector<std::string>& announcements() const { return m_announcements; }

    // The timer clock, in milliseconds since the backend was made.
    std::uint64_t now() const { return m_now; }
    std::size_t timerCount() const { return m_timers.size(); }
    // The form that keys and clicks go to: shown last, still on the screen and enabled.
    Form* activeForm() const;

    // ---- Backend ----
    void attach(BackendClient* client) override { m_client = client; }
    void processEventsUntil(const std::function<bool()>& done) override;
    void post(std::function<void()> call) override;
    TimerId createTimer(unsigned intervalMs, std::function<void()> onTick) override;
    void destroyTimer(TimerId timer) override;
    WaitId createWait(WaitHandle handle, unsigned timeoutMs,
                      std::function<void(bool ready)> onDone) override;
    void destroyWait(WaitId wait) override;
    std::size_t waitCount() const { return m_handleWaits.size(); }
    std::unique_ptr<FormPeer> createFormPeer(Form& form) override;
    std::unique_ptr<ControlPeer> createControlPeer(Control& control, ControlPeer& parent) override;
    MessageBoxAnswer messageBox(const MessageBoxRequest& request) override;
    MenuItem* popupMenu(PopupMenu& menu, Point at) override;
    WindowHandle applicationWindow() override { return 1; }
    void setApplicationTitle(const std::string& title) override { m_appWindow.title = title; }
    void setApplicationIcon(const Icon& icon) override { m_appWindow.iconHandle = icon.Handle(); }
    void showApplicationWindow(AppWindowCommand command) override;
    WindowHandle createMessageWindow(WindowProc proc) override;
    void destroyMessageWindow(WindowHandle window) override;
    bool postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    std::intptr_t defaultWindowProc(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                    std::intptr_t lParam) override;
    Point cursorPos() override { return m_cursor; }
    Size screenSize() override { return m_screen; }
    void setHintStyle(const HintStyle& style) override { m_hintStyle = style; }
    void announce(const std::string& text) override { m_announcements.push_back(text); }
    std::shared_ptr<const IconImage> createIcon(std::vector<std::uint8_t> iconFile) override;

private:
    friend class HeadlessPeer;

    struct Step {
        std::string what; // for the failure messages
        std::function<void()> run;
    };
    // A wait's timeout is a timer of interval 0, which fires once.
    struct TimerEntry {
        unsigned interval = 0;
        std::uint64_t due = 0;
        std::function<void()> onTick;
    };
    struct HandleWaitEntry {
        WaitHandle handle = 0;
        std::function<void(bool ready)> onDone;
    };
    // A wait of the backend's own that the script must end.
    struct Wait {
        enum Kind { MessageBox, Menu } kind;
        std::string what;
        PopupMenu* menu = nullptr;
        std::optional<MenuKeyboard> keys = std::nullopt;
        MenuItem* choice = nullptr;
        MessageBoxButtons buttons = MessageBoxButtons::Ok;
        MessageBoxAnswer answer = MessageBoxAnswer::Ok;
        bool done = false;
    };

    void script(std::string what, std::function<void()> run);
    void deliver(const std::function<void()>& event);
    [[noreturn]] void fail(const std::string& message) const;
    bool runNext();
    void advanceBy(std::uint32_t ms);
    void waitFor(Wait& wait);
    void sendMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                     std::intptr_t lParam);
    Wait* openWait(Wait::Kind kind) const;
    Form& inputForm(const std::string& action) const;
    Control& findControl(const std::string& name, const std::string& action) const;
    // What a native edit field does with a typed character, or with another's command.
    void follow(Form& form, const KeyRoute& route, char typed);
    void edit(Edit& field, EditCommand command, char ch);

    BackendClient* m_client = nullptr;
    std::deque<Step> m_posted; // what the program posted: runs before the next scripted step
    std::deque<Step> m_script; // what the test queued
    std::map<TimerId, TimerEntry> m_timers;
    std::map<WaitId, HandleWaitEntry> m_handleWaits; // their timeouts under the same id
    TimerId m_nextTimer = 1;
    std::size_t m_timerLimit = 1000;
    std::uint64_t m_now = 0;
    MessageWindows m_messageWindows;
    std::map<const Control*, HeadlessPeer*> m_peers;
    std::vector<Form*> m_shownForms; // in order of showing
    std::vector<Wait*> m_waits;      // innermost last
    std::vector<MessageBoxRecord> m_messageBoxes;
    std::vector<MenuRecord> m_menus;
    AppWindowState m_appWindow;
    HintStyle m_hintStyle;
    std::vector<std::string> m_announcements;
    Point m_cursor;
    Size m_screen{1024, 768};
    std::uintptr_t m_nextIcon = 1;
};

} // namespace horavell
