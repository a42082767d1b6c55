#include "toolkit/qt/QtOwnedWindows.h"

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/qt/QtMapState.h"
#include "toolkit/qt/QtPeer.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace horavell {

namespace {

// Minimised as the window manager holds it: Qt's own idea can still say minimised a moment after
// the window came back (heldMinimized), and a dialog opened then would get no owner.
bool onScreen(const QWidget& window) {
    return window.isVisible() && !heldMinimized(window).value_or(window.isMinimized());
}

// A modal form that has its result and closes as soon as the events in hand are done.
bool closing(const QWidget& window) {
    const QtPeer* peer = peerOf(&window);
    const Form* form = peer ? peer->control().parentForm() : nullptr;
    return form && form == &peer->control() && form->Modal() && form->ModalResult() != mrNone;
}

// Restores a window as soon as it has been minimised, for a widget that is no form's.
class StayUnminimized : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isMinimized())
                unminimizeSoon(*window);
        }
        return false;
    }
};

// The window that asked for the keyboard last, until a window of the program gets it.
QPointer<QWidget>& askedForKeyboard() {
    static QPointer<QWidget> window;
    static const bool watching = [] {
        // A window that is gone already may still be reported as it was given the keyboard
        // late: that answers no request.
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow* now) {
            if (now && now->isVisible())
                askedForKeyboard() = nullptr;
        });
        return true;
    }();
    (void)watching;
    return window;
}

} // namespace

void activate(QWidget& window) {
    window.raise();
    window.activateWindow();
    if (!window.isActiveWindow())
        askedForKeyboard() = &window;
}

bool hasKeyboard(const QWidget& window) {
    return window.isActiveWindow() || askedForKeyboard() == &window;
}

QWidget* ownerWindow(const QWidget* opening) {
    // While a modal form is open it is the one form that takes input.
    QWidget* main = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QtPeer* peer = peerOf(window);
        // Only the forms' own windows count, not a message box's or a menu's.
        const Form* form = peer ? peer->control().parentForm() : nullptr;
        if (!form || form != &peer->control() || window == opening || !onScreen(*window))
            continue;
        if (form->application().MainForm() == form) {
            // Minimised by the program: the window manager may not hold it so yet, and a dialog
            // it owned would bring it back.
            if (!form->application().windowMinimized())
                main = window;
        } else if (form->Enabled())
            return window;
    }
    return main;
}

void setOwner(QWidget& window, QWidget* owner, bool modal) {
    // The native window must exist to carry its owner; Qt would otherwise name a hidden window
    // of its own as the owner of a dialog, and the window manager would then let the main window
    // bury it.
    window.winId();
    QWindow* ownerHandle = nullptr;
    if (owner) {
        owner->winId();
        ownerHandle = owner->windowHandle();
    }
    window.windowHandle()->setTransientParent(ownerHandle);
    // A modal window is modal for the whole program, as the forms that it disables are.
    window.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
}

QWidget* ownerOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    const QWindow* owner = handle ? handle->transientParent() : nullptr;
    if (!owner)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == owner)
            return widget;
    return nullptr;
}

void giveFocusBack(QWidget* owner, bool hadKeyboard) {
    if (!owner || !hadKeyboard || !onScreen(*owner))
        return;
    // Asked for once the closing has run its course: a box that closes just before the dialog
    // under it (the error box of the dialog's OK) would otherwise ask for the dialog and, at
    // once, for the window under that. The window manager then gave the keyboard to the closed
    // dialog or, while Qt still held the window under it blocked, to nobody (seen under openbox
    // with a screen reader running). The one still on the screen asks, unless it closes
    // itself (its own close then gives the keyboard on) or a window of the program has the
    // keyboard by then (asking again would only make the window manager move it about). Qt gives
    // the window's focus back to the control that had it once the window is active.
    askedForKeyboard() = owner;
    QPointer<QWidget> target = owner;
    QTimer::singleShot(0, owner, [target] {
        const QWidget* active = QApplication::activeWindow();
        if (target && onScreen(*target) && !closing(*target) && (!active || !onScreen(*active)))
            activate(*target);
    });
}

void unminimizeSoon(QWidget& window) {
    // After the window manager's own handling of the change.
    QPointer<QWidget> target = &window;
    QTimer::singleShot(0, &window, [target] {
        if (!target || !target->isVisible() || !target->isMinimized())
            return;
        target->showNormal();
        activate(*target);
    });
}

InputBlock::~InputBlock() {
    setBlocked(false);
}

void InputBlock::setBlocked(bool blocked) {
    if (blocked == m_blocked)
        return;
    m_blocked = blocked;
    // Filters installed later see the events first: this one comes before the keyboard's.
    if (blocked)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
        return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &m_window;
    default:
        return false;
    }
}

void keepUnminimized(QWidget& window) {
    window.installEventFilter(new StayUnminimized(&window));
}

} // namespace horavell
