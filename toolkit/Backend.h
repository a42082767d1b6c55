#pragma once

#include "ports/WaitHandle.h"
#include "toolkit/Graphics.h"
#include "toolkit/Icon.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace horavell {

class Control;
class ControlPeer;
class Form;
class FormPeer;
class MenuItem;
class PopupMenu;

// A native window: HWND on Windows, an id of the backend's own elsewhere; 0 is none.
using WindowHandle = std::uintptr_t;
// A system timer; 0 is none.
using TimerId = std::uintptr_t;
// A wait for a handle to be ready; 0 is none.
using WaitId = std::uintptr_t;

// A message procedure in the shape of a Windows one, for the message-only windows.
using WindowProc =
    std::function<std::intptr_t(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)>;

enum class MessageBoxIcon { None, Error };
// One OK button, or a question's Yes and No. No is the default button of a question and the
// answer of a question closed otherwise.
enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxAnswer { Ok, Yes, No };

// A modal box, centred on the screen.
struct MessageBoxRequest {
    std::string title;
    std::string text;
    MessageBoxIcon icon = MessageBoxIcon::None;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
};

enum class AppWindowCommand {
    Hide,          // SW_HIDE: hidden, and off the taskbar
    Restore,       // SW_RESTORE: shown again if hidden, and no longer minimised
    Minimize,      // minimised to the taskbar, the main form with it
    ShowMinimized, // SW_SHOWMINNOACTIVE: shown again if hidden, minimised on the taskbar
};

// The tooltips of every control: colour and the delays in milliseconds before the first hint,
// before the next one when the pointer moves on while a hint shows, and before a hint hides.
struct HintStyle {
    Color color = Color::InfoBk;
    int pauseMs = 500;
    int shortPauseMs = 50;
    int hidePauseMs = 2500;
    bool operator==(const HintStyle&) const = default;
};

// What a backend reports to the application. The Application is the client.
class BackendClient {
public:
    virtual ~BackendClient() = default;

    // The one dispatch point: the backend delivers EVERY event through it (input to a
    // component, a timer tick, a posted call, a message to a message window, a menu choice).
    // It catches std::exception and shows the standard error box; after a halt it drops the
    // event.
    virtual void dispatch(const std::function<void()>& event) = 0;

    // The quit request was taken from the queue, or the session ended: the backend's own modal
    // waits (message boxes, popup menus) end at once, as the loops do.
    virtual bool terminated() const = 0;

    // The notifications below dispatch themselves; a backend calls them directly.
    // The session is about to end (shutdown or log-off): may it? The program agrees.
    virtual bool queryEndSession() = 0;
    // The session ends now: the application halts.
    virtual void endSession() = 0;
    // The desktop announced a change of settings (locale, colours).
    virtual void settingsChanged() = 0;
    // The commands of the application window's system menu (the taskbar button).
    virtual void minimizeCommand() = 0;
    virtual void restoreCommand() = 0;
    virtual void closeCommand() = 0;
};

// The window system under the toolkit. One backend serves one Application for its whole life;
// everything runs on the one user-interface thread.
class Backend {
public:
    virtual ~Backend() = default;

    // The application attaches itself when it is created and detaches when it goes.
    virtual void attach(BackendClient* client) = 0;

    // Dispatches events (through the client) until done() returns true, waiting for events
    // while there are none; done() is asked before each wait and after each event. The main
    // loop and every nested modal loop are this call.
    virtual void processEventsUntil(const std::function<bool()>& done) = 0;
    // Queues a call to run, dispatched, after the events already queued.
    virtual void post(std::function<void()> call) = 0;

    // A system timer calling onTick every intervalMs (> 0) milliseconds until destroyed;
    // 0 when the system has none to give.
    virtual TimerId createTimer(unsigned intervalMs, std::function<void()> onTick) = 0;
    virtual void destroyTimer(TimerId timer) = 0;
    // Waits once for `handle` to be ready or for `timeoutMs` to pass, whichever comes first,
    // then runs onDone(true when the handle is ready, false after the timeout) as an event of its
    // own, in whatever loop runs then (a modal form's, a message box's, an open menu's). 0 when
    // the system gives no wait. destroyWait before onDone has run takes the wait back; after it,
    // it does nothing.
    virtual WaitId createWait(WaitHandle handle, unsigned timeoutMs,
                              std::function<void(bool ready)> onDone) = 0;
    virtual void destroyWait(WaitId wait) = 0;

    // The native window of a form, and of a control inside its parent's. Both are built from
    // the component's current state (see ControlPeer).
    virtual std::unique_ptr<FormPeer> createFormPeer(Form& form) = 0;
    virtual std::unique_ptr<ControlPeer> createControlPeer(Control& control,
                                                           ControlPeer& parent) = 0;

    // Shows the box and returns the user's answer; events go on being dispatched meanwhile (a
    // nested modal wait), timer ticks included. A box that the program's end closes answers Ok,
    // or No when it asked a question.
    virtual MessageBoxAnswer messageBox(const MessageBoxRequest& request) = 0;
    // Shows the menu at a screen point and returns when it closed: the item chosen, or nullptr
    // when the user dismissed it. Events go on being dispatched meanwhile. The backend does not
    // run the item's OnClick.
    virtual MenuItem* popupMenu(PopupMenu& menu, Point at) = 0;

    // The application window: it stands for the program on the taskbar, carries its title and
    // icon and owns the forms. Its state and the forms that go with it are the toolkit's
    // (ApplicationWindow): the backend shows the command, once the forms going with a minimised
    // or hidden window have been given their display, and before those coming back with a
    // restored one are. A minimise or restore that the user asks of the window system reaches
    // the client as minimizeCommand and restoreCommand.
    virtual WindowHandle applicationWindow() = 0;
    virtual void setApplicationTitle(const std::string& title) = 0;
    virtual void setApplicationIcon(const Icon& icon) = 0;
    virtual void showApplicationWindow(AppWindowCommand command) = 0;

    // An invisible window that receives messages (zero size, no parent, never shown); its
    // procedure is called, dispatched, for each message. 0 when none could be made.
    virtual WindowHandle createMessageWindow(WindowProc proc) = 0;
    virtual void destroyMessageWindow(WindowHandle window) = 0;
    // Queues a message for a window; false when it could not be queued.
    virtual bool postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;
    // The system's default answer to a message (DefWindowProcA).
    virtual std::intptr_t defaultWindowProc(WindowHandle window, std::uint32_t msg,
                                            std::uintptr_t wParam, std::intptr_t lParam) = 0;

    // The mouse pointer, in screen coordinates.
    virtual Point cursorPos() = 0;
    // The primary screen, in pixels.
    virtual Size screenSize() = 0;
    virtual void setHintStyle(const HintStyle& style) = 0;
    // Has assistive technology (a screen reader) speak the text once, after the event being
    // handled has run its course (a dialog it closed is gone and the focus is back); nothing
    // happens where none listens.
    virtual void announce(const std::string& text) = 0;
    // An icon from a standard icon file; throws horavell::Error when the data is no icon.
    virtual std::shared_ptr<const IconImage> createIcon(std::vector<std::uint8_t> iconFile) = 0;
};

} // namespace horavell
