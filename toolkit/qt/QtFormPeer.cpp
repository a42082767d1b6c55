#include "toolkit/qt/QtFormPeer.h"

#include "toolkit/Application.h"
#include "toolkit/Backend.h"
#include "toolkit/qt/QtDelivery.h"
#include "toolkit/qt/QtLook.h"
#include "toolkit/qt/QtMapState.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace horavell {

namespace {

class FormWidget : public QWidget {
public:
    FormWidget(QtFormPeer& peer, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_peer(peer) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // The form decides: it hides itself, or ends the program, or stays. A window that a
        // modal form disabled takes no input, its close box included.
        event->ignore();
        if (!m_peer.form().Enabled())
            return;
        Form& form = m_peer.form();
        m_peer.backend().deliver([&form] { form.Close(); });
    }

    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange || m_peer.placing())
            return;
        if (!m_peer.isMainForm()) {
            // A dialog minimised on its own would be out of reach: only the application window
            // takes it away, and brings it back (some window managers offer minimising
            // regardless of what a window asks for).
            if (isMinimized())
                unminimizeSoon(*this);
            return;
        }
        // The window manager minimised or restored the window that stands for the program:
        // the taskbar's commands (the application knows whether its window already is).
        BackendClient* client = m_peer.backend().client();
        if (!client)
            return;
        if (isMinimized()) {
            // Only a window that the window manager really holds minimised (heldMinimized).
            if (heldMinimized(*this) != false)
                client->minimizeCommand();
        } else if (isVisible())
            client->restoreCommand();
    }

private:
    QtFormPeer& m_peer;
};

Qt::WindowFlags formFlags(bool mainForm) {
    return (mainForm ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

// The application window has no minimise button, and some window managers (mutter) minimise
// no window that does not offer minimising: while the program itself holds it minimised, the
// window offers it, and only then.
void offerMinimizing(QWidget& window, bool offered) {
    const Qt::WindowFlags flags =
        window.windowFlags().setFlag(Qt::WindowMinimizeButtonHint, offered);
    if (flags == window.windowFlags())
        return;
    // Told to the window itself, which stays on the screen; setWindowFlags would hide it.
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle())
        handle->setFlags(flags);
}

} // namespace

QtFormPeer::QtFormPeer(QtDelivery& backend, Form& form)
    : QtPeer(backend, form,
             new FormWidget(*this, formFlags(form.application().MainForm() == &form))),
      m_form(form), m_position(form.Position()) {
    widget()->setAttribute(Qt::WA_DeleteOnClose, false);
    widget()->setAttribute(Qt::WA_QuitOnClose, false);
    build();
}

bool QtFormPeer::isMainForm() const {
    return m_form.application().MainForm() == &m_form;
}

void QtFormPeer::setBounds(const Rect& bounds) {
    widget()->setFixedSize(bounds.width, bounds.height);
    if (m_position == FormPosition::Designed)
        widget()->move(bounds.left, bounds.top);
}

void QtFormPeer::setDisplay(FormDisplay display) {
    const bool afresh = !m_away;
    m_away = display == FormDisplay::Minimized || display == FormDisplay::Away;
    if (display == FormDisplay::Shown)
        showWindow(false, afresh);
    else if (display == FormDisplay::Minimized && isMainForm())
        showWindow(true, afresh);
    else
        hideWindow();
}

void QtFormPeer::setText(const std::string& text) {
    widget()->setWindowTitle(toQString(text));
    // Where Qt draws the title bar itself (a Wayland compositor without server-side
    // decorations), the new title shows only with the window's next frame: the caption clock
    // would stand still.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        widget()->update();
}

void QtFormPeer::centre() {
    QWidget& window = *widget();
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->geometry();
    const QSize frame = window.frameGeometry().size();
    window.move(room.left() + (room.width() - frame.width()) / 2,
                room.top() + (room.height() - frame.height()) / 2);
}

void QtFormPeer::showWindow(bool minimized, bool afresh) {
    m_placing = true;
    QWidget& window = *widget();
    const bool centring = m_position == FormPosition::ScreenCenter && afresh && !window.isVisible();
    if (!window.isVisible() && !isMainForm())
        setOwner(window, ownerWindow(&window), m_form.Modal());
    if (isMainForm())
        offerMinimizing(window, minimized);
    if (centring)
        centre();
    if (minimized && !window.isVisible()) {
        // Mapped minimised, as a withdrawn window is asked to be, with the state Qt keeps for
        // it to match.
        askToMapAs(window, true);
        if (!window.isMinimized())
            window.setWindowState(Qt::WindowMinimized);
        window.show();
    } else if (minimized) {
        window.showMinimized();
    } else {
        if (!window.isVisible())
            askToMapAs(window, false);
        window.showNormal();
        activate(window);
    }
    m_placing = false;
    if (centring) {
        // The window manager's frame is known only once the window is on the screen.
        QPointer<QWidget> shown = &window;
        QTimer::singleShot(0, &window, [this, shown] {
            if (shown && shown->isVisible())
                centre();
        });
    }
}

void QtFormPeer::hideWindow() {
    QWidget& window = *widget();
    const bool hadKeyboard = hasKeyboard(window);
    m_placing = true;
    window.hide();
    m_placing = false;
    if (!isMainForm())
        giveFocusBack(ownerOf(window), hadKeyboard);
}

} // namespace horavell
