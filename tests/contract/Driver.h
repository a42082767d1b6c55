#pragma once

#include "toolkit/Backend.h"
#include "toolkit/Graphics.h"
#include "toolkit/Input.h"

#include <functional>
#include <memory>
#include <string>

namespace horavell {
class Control;
class Form;
} // namespace horavell

namespace horavell::contract {

// A backend and the hands that work its window system as a user would, for the contract suite
// (BackendContract.cpp), which is built once for each backend with that backend's driver.
//
// The user's steps are taken in the order they are queued, each in the loop's turn once the one
// before it has been taken, inside whatever loop runs by then (a modal form's, a message box's,
// an open menu's). A step that waits for something (a box to answer, a menu to choose from)
// waits for it to appear.
class Driver {
public:
    virtual ~Driver() = default;

    virtual Backend& backend() = 0;

    // ---- the user's steps ----
    // At least `ms` milliseconds pass before the next step.
    virtual void elapse(unsigned ms) = 0;
    // The next step waits until `condition` holds. On the headless backend, whose time moves
    // only as the steps say, it must hold by then.
    virtual void waitFor(std::function<bool()> condition) = 0;
    // A key pressed in the form's window, where its focus is (plain keys and Alt+key).
    virtual void pressKey(Form& form, Key key, ShiftState shift = ssNone) = 0;
    // Characters typed into the form's window where its focus is, one by one; a control
    // character is typed by its key (0x08 Backspace, 0x01..0x1A Ctrl+letter).
    virtual void type(Form& form, const std::string& text) = 0;
    // A click into the control (a named one: the headless backend finds it by its Name).
    virtual void click(Control& control) = 0;
    // The text on the clipboard from then on.
    virtual void copyToClipboard(const std::string& text) = 0;
    // The open message box gets its OK; its title and text as the user saw them are kept
    // (answeredBox).
    virtual void answerMessageBox() = 0;
    // In the open popup menu: the item of that caption ("&Exit") is chosen; or the menu is
    // dismissed.
    virtual void chooseMenuItem(const std::string& caption) = 0;
    virtual void dismissMenu() = 0;
    // A key pressed in the open popup menu (a letter key is its letter, see letterKey).
    virtual void pressMenuKey(Key key) = 0;
    // The open menu's keys are the toolkit's (MenuKeyboard.h); false where the backend shows
    // the system's own menu, whose keys are the system's.
    virtual bool menuKeysAreTheToolkits() const { return true; }
    // The taskbar button's minimise and restore (on a desktop whose taskbar shows the main
    // form's window, the window manager's).
    virtual void minimizeFromTaskbar(Form& mainForm) = 0;
    virtual void restoreFromTaskbar(Form& mainForm) = 0;
    // A step of the test's own.
    virtual void call(std::function<void()> step) = 0;
    // The system makes the handle ready (one of newHandle's), and it stays ready.
    virtual void makeReady(WaitHandle handle) = 0;

    // A handle of the system's own that nothing makes ready but makeReady; the driver keeps it
    // open while it lives.
    virtual WaitHandle newHandle() = 0;

    // The user drags the form's window: its frame's top left corner goes there, now.
    virtual void moveWindow(Form& form, Point topLeft) = 0;

    // ---- what the window system shows, now ----
    // The top left corner of the form's window frame on the screen.
    virtual Point windowPosition(const Form& form) = 0;
    // The form's window is on the screen: shown and not minimised.
    virtual bool onScreen(const Form& form) = 0;
    // The control's window has the keyboard focus.
    virtual bool focused(const Control& control) = 0;
    // The title and text of the message box answered last.
    struct ShownBox {
        std::string title;
        std::string text;
        bool operator==(const ShownBox&) const = default;
    };
    const ShownBox& answeredBox() const { return m_answered; }

protected:
    ShownBox m_answered;
};

// The driver of the backend this suite is built for.
std::unique_ptr<Driver> makeDriver();

} // namespace horavell::contract
