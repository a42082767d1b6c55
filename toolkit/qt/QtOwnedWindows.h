#pragma once

#include <QObject>

class QWidget;

namespace horavell {

// How the program's dialogs and message boxes stand towards the window they belong to, as the
// window manager sees them (X11: WM_TRANSIENT_FOR, _NET_WM_STATE_MODAL).
//
// A dialog or box belongs to the form that takes input when it opens (the open modal form, or
// else the main form), or to the main form while that is on the screen; it belongs to no window
// while the program sits in the tray. The window manager keeps an owned window above its owner,
// so clicking the owner never buries it, and a modal one takes the keyboard from it.

// The window that a dialog or box opening now belongs to; nullptr for none. `opening` is never
// its own owner.
QWidget* ownerWindow(const QWidget* opening);

// Makes `window`, not yet shown, belong to `owner` (nullptr: to none) and be modal or not.
void setOwner(QWidget& window, QWidget* owner, bool modal);

// The owner that setOwner gave the window; nullptr for none or when it is gone.
QWidget* ownerOf(const QWidget& window);

// Raises the window and asks for the keyboard for it.
void activate(QWidget& window);
// The window has the keyboard, or asked for it and the window system has not answered yet (a
// dialog that closes at once, a dialog activated again after its message box).
bool hasKeyboard(const QWidget& window);

// An owned window closed while it had the keyboard: the owner takes the keyboard back, and with
// it the control that had the focus there. Nothing happens for an owner that is not on the
// screen.
void giveFocusBack(QWidget* owner, bool hadKeyboard);

// The window manager minimised a window that must stay on the screen (a dialog, a message box,
// or a window that a modal form disabled): it comes back at once. Some window managers (openbox)
// offer minimising on every window whatever it asks for.
void unminimizeSoon(QWidget& window);

// Keeps the user's input (mouse, keys, hints) from a window while its form is disabled, without
// greying the window: the owner of a modal form keeps its look, as on Windows, and only its
// input is blocked.
class InputBlock : public QObject {
public:
    explicit InputBlock(QWidget& window) : m_window(window) {}
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    void setBlocked(bool blocked);
    bool blocked() const { return m_blocked; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    bool m_blocked = false;
};

// Keeps a window that is no form's (a message box) from being minimised away.
void keepUnminimized(QWidget& window);

} // namespace horavell
