#include "toolkit/qt/QtOwnedWindows.h"

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/qt/QtMapState.h"
#include "toolkit/qt/QtPeer.h"
#include "toolkit/qt/QtX11.h"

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

// Once a window that had the keyboard has closed, the window manager may leave the keyboard
// with nobody: it may take it from the window that the program gave it to as it finishes its own
// handling of the closed windows (openbox then gives it to a window that is gone), or pass over
// the program's request while it does so. The window that takes input then asks once more, when
// the program loses the keyboard or has not got it a moment after asking, a few times at most;
// a keyboard that went to another program stays there. The watch ends with the user's next key
// or click in the program.
class KeyboardLossWatch : public QObject {
public:
    explicit KeyboardLossWatch(QObject* parent) : QObject(parent) {
        m_answer.setSingleShot(true);
        m_answer.setInterval(AnswerMs);
        QObject::connect(&m_answer, &QTimer::timeout, this, [this] { askAgain(); });
    }

    // One for the application, gone with it.
    static KeyboardLossWatch& get() {
        static auto* watch = new KeyboardLossWatch(qApp);
        return *watch;
    }

    void arm() {
        if (!m_armed)
            qApp->installEventFilter(this);
        m_armed = true;
        m_asks = MaxAsks;
        m_answer.start();
    }
    // The program's windows have lost the keyboard.
    void lost() { askAgain(); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
            disarm();
        return false;
    }

private:
    // How long the window manager may take to give the keyboard, and how often it is asked.
    static constexpr int AnswerMs = 250;
    static constexpr int MaxAsks = 3;

    void askAgain() {
        const QWindow* focus = QGuiApplication::focusWindow();
        if (!m_armed || (focus && focus->isVisible()) || !keyboardWithNobody())
            return;
        if (--m_asks <= 0)
            disarm();
        else
            m_answer.start();
        if (QWidget* window = ownerWindow(nullptr))
            activate(*window);
    }
    void disarm() {
        if (m_armed)
            qApp->removeEventFilter(this);
        m_armed = false;
        m_answer.stop();
    }

    QTimer m_answer;
    bool m_armed = false;
    int m_asks = 0;
};

// The window that asked for the keyboard last, until a window of the program gets it.
QPointer<QWidget>& askedForKeyboard() {
    static QPointer<QWidget> window;
    static const bool watching = [] {
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow* now) {
            // A window that is gone already may still be reported as it was given the keyboard
            // late: that answers no request.
            if (now && now->isVisible())
                askedForKeyboard() = nullptr;
            if (!now)
                KeyboardLossWatch::get().lost();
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
    KeyboardLossWatch::get().arm();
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
