#include "toolkit/qt/QtBackend.h"

#include "core/Errors.h"
#include "toolkit/Form.h"
#include "toolkit/qt/QtAccessible.h"
#include "toolkit/qt/QtFormPeer.h"
#include "toolkit/qt/QtInputs.h"
#include "toolkit/qt/QtKeyboard.h"
#include "toolkit/qt/QtListBox.h"
#include "toolkit/qt/QtLook.h"
#include "toolkit/qt/QtMenuPopup.h"
#include "toolkit/qt/QtOwnedWindows.h"
#include "toolkit/qt/QtPainted.h"
#include "toolkit/qt/QtSessionEnd.h"
#include "toolkit/qt/QtStyle.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolTip>

namespace horavell {

// Watches every event of the application before its receiver gets it: the keys of the forms,
// the hints, and the desktop's announcements of changed settings.
class QtBackend::AppFilter : public QObject {
public:
    explicit AppFilter(QtBackend& backend) : m_backend(backend) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Qt's shortcuts (the buttons' mnemonics among them) would act before the form
            // saw the key: in a form's window every key is a plain key press.
            if (formOf(watched)) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            if (QtFormPeer* peer = formOf(watched))
                return handleFormKey(peer->form(), *static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::ToolTip:
            return showHint(watched, static_cast<QHelpEvent*>(event));
        case QEvent::ApplicationPaletteChange:
        case QEvent::ApplicationFontChange:
        case QEvent::LocaleChange:
            if (watched == qApp)
                m_backend.desktopSettingsChanged();
            return false;
        case QEvent::ThemeChange:
            // The desktop's theme (colours, fonts, regional settings of a desktop that has
            // them) changed: every window hears it.
            m_backend.desktopSettingsChanged();
            return false;
        default:
            return false;
        }
    }

private:
    static QtFormPeer* formOf(QObject* watched) {
        if (!watched->isWidgetType())
            return nullptr;
        return dynamic_cast<QtFormPeer*>(peerOf(static_cast<QWidget*>(watched)->window()));
    }

    // Hints hide after the application's hide pause; Qt's own tooltip time grows with the text.
    bool showHint(QObject* watched, QHelpEvent* event) {
        if (!watched->isWidgetType() || !formOf(watched))
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(event->globalPos(), widget->toolTip(), widget, {},
                           m_backend.hintStyle().hidePauseMs);
        return true;
    }

    QtBackend& m_backend;
};

namespace {

// The IconImage of this backend: the handle names the QIcon in the backend's table until the
// last Icon sharing the image lets go.
class QtIconImage : public IconImage {
public:
    QtIconImage(std::vector<std::uint8_t> file, std::uintptr_t handle, QIcon icon,
                std::weak_ptr<std::map<std::uintptr_t, QIcon>> table)
        : IconImage(std::move(file), handle), m_table(std::move(table)) {
        if (auto shared = m_table.lock())
            (*shared)[handle] = std::move(icon);
    }
    ~QtIconImage() override {
        if (auto shared = m_table.lock())
            shared->erase(handle());
    }

private:
    std::weak_ptr<std::map<std::uintptr_t, QIcon>> m_table;
};

} // namespace

QtBackend::QtBackend()
    : m_context(std::make_unique<QObject>()), m_filter(std::make_unique<AppFilter>(*this)),
      m_icons(std::make_shared<std::map<std::uintptr_t, QIcon>>()) {
    QApplication::setQuitOnLastWindowClosed(false);
    // The system font of the design: message boxes and hints use it.
    QApplication::setFont(toQFont(Font{}));
    auto* style = new HoravellStyle;
    QApplication::setStyle(style); // the application owns it
    qApp->installEventFilter(m_filter.get());
    installAccessibility();
    QObject::connect(qApp, &QApplication::focusChanged, m_context.get(),
                     [this](QWidget*, QWidget* now) {
                         QtPeer* peer = now ? peerOf(now) : nullptr;
                         if (!peer)
                             return;
                         showDefaultButton(*now->window());
                         Control& control = peer->control();
                         Form* form = control.parentForm();
                         // The program's own focus changes are known to the form already.
                         if (form && form->ActiveControl() != &control && control.CanFocus())
                             deliver([form, &control] { form->focusChanged(&control); });
                     });
    m_sessionEnd = std::make_unique<SessionEndWatch>([this] { return m_client; });
    setHintStyle(m_hintStyle);
}

QtBackend::~QtBackend() {
    qApp->removeEventFilter(m_filter.get());
}

void QtBackend::deliver(const std::function<void()>& event) {
    if (m_client)
        m_client->dispatch(event);
    else
        event();
}

QIcon QtBackend::icon(std::uintptr_t handle) const {
    const auto found = m_icons->find(handle);
    return found == m_icons->end() ? QIcon() : found->second;
}

void QtBackend::processEventsUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    while (!done())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

void QtBackend::post(std::function<void()> call) {
    QMetaObject::invokeMethod(
        m_context.get(), [this, call = std::move(call)] { deliver(call); }, Qt::QueuedConnection);
}

TimerId QtBackend::createTimer(unsigned intervalMs, std::function<void()> onTick) {
    if (intervalMs == 0 || intervalMs > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return 0;
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(static_cast<int>(intervalMs));
    // Windows' timers are accurate to the scheduler's tick; a coarse Qt timer may drift by 5%.
    timer->setTimerType(Qt::PreciseTimer);
    // Queued: Qt never fires a timer again while its own timeout is being delivered, so a tick
    // run straight from it would hold up the next ticks for as long as a message box it opens
    // stays open; the caption clock has to go on meanwhile.
    QObject::connect(
        timer.get(), &QTimer::timeout, m_context.get(),
        [this, onTick = std::move(onTick)] { deliver(onTick); }, Qt::QueuedConnection);
    timer->start();
    const TimerId id = m_nextTimer++;
    m_timers[id] = std::move(timer);
    return id;
}

void QtBackend::destroyTimer(TimerId timer) {
    const auto found = m_timers.find(timer);
    if (found == m_timers.end())
        return;
    // The timer may be the one whose tick is running now: it goes once that tick is over, and
    // ticks no more meanwhile.
    QTimer* gone = found->second.release();
    gone->stop();
    gone->disconnect();
    gone->deleteLater();
    m_timers.erase(found);
}

WaitId QtBackend::createWait(WaitHandle handle, unsigned timeoutMs,
                             std::function<void(bool ready)> onDone) {
    if (handle < 0 || timeoutMs > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return 0;
    const WaitId id = m_nextTimer++;
    auto* notifier =
        new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, m_context.get());
    auto* timeout = new QTimer(m_context.get());
    timeout->setSingleShot(true);
    timeout->setTimerType(Qt::PreciseTimer);
    QObject::connect(notifier, &QSocketNotifier::activated, m_context.get(),
                     [this, id] { endWait(id, true); });
    QObject::connect(timeout, &QTimer::timeout, m_context.get(),
                     [this, id] { endWait(id, false); });
    m_handleWaits[id] = {notifier, timeout, std::move(onDone)};
    timeout->start(static_cast<int>(timeoutMs));
    return id;
}

void QtBackend::endWait(WaitId wait, bool ready) {
    const auto found = m_handleWaits.find(wait);
    if (found == m_handleWaits.end())
        return;
    const std::function<void(bool)> onDone = std::move(found->second.onDone);
    // Gone before the event runs: a descriptor that stays readable fires its notifier again at
    // every turn of the loops the event may open.
    destroyWait(wait);
    deliver([&onDone, ready] { onDone(ready); });
}

void QtBackend::destroyWait(WaitId wait) {
    const auto found = m_handleWaits.find(wait);
    if (found == m_handleWaits.end())
        return;
    // Either may be the one whose signal is running now: both go once it is over.
    found->second.notifier->setEnabled(false);
    found->second.notifier->disconnect();
    found->second.notifier->deleteLater();
    found->second.timeout->stop();
    found->second.timeout->disconnect();
    found->second.timeout->deleteLater();
    m_handleWaits.erase(found);
}

std::unique_ptr<FormPeer> QtBackend::createFormPeer(Form& form) {
    return std::make_unique<QtFormPeer>(*this, form);
}

std::unique_ptr<ControlPeer> QtBackend::createControlPeer(Control& control, ControlPeer& parent) {
    QWidget* parentWidget = static_cast<QtPeer&>(parent).widget();
    if (std::unique_ptr<QtPeer> peer = makePaintedPeer(*this, control, parentWidget))
        return peer;
    if (std::unique_ptr<QtPeer> peer = makeListBoxPeer(*this, control, parentWidget))
        return peer;
    return makeInputPeer(*this, control, parentWidget);
}

MessageBoxAnswer QtBackend::messageBox(const MessageBoxRequest& request) {
    const bool question = request.buttons == MessageBoxButtons::YesNo;
    QMessageBox box(request.icon == MessageBoxIcon::Error ? QMessageBox::Critical
                                                          : QMessageBox::NoIcon,
                    toQString(request.title), toQString(request.text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // Escape and the close box answer a question No, and so does Enter unless the user moved
    // to Yes: a key pressed by chance changes nothing.
    if (question) {
        box.setEscapeButton(QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
    }
    const QPointer<QWidget> owner = ownerWindow(nullptr);
    setOwner(box, owner, true);
    keepUnminimized(box);
    box.setTextFormat(Qt::PlainText);
    bool answered = false;
    QObject::connect(&box, &QMessageBox::finished, [&answered] { answered = true; });
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->geometry().center() - box.rect().center());
    box.show();
    activate(box);
    processEventsUntil([&] { return answered || (m_client && m_client->terminated()); });
    // The box hides itself as it is answered, and Qt may have given the activation away by
    // now: a box the user answered had the keyboard.
    const bool hadKeyboard = answered || hasKeyboard(box);
    box.hide();
    giveFocusBack(owner, hadKeyboard);
    if (!question)
        return MessageBoxAnswer::Ok;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MessageBoxAnswer::Yes
                                                               : MessageBoxAnswer::No;
}

MenuItem* QtBackend::popupMenu(PopupMenu& menu, Point at) {
    MenuPopup popup(menu);
    popup.popupAt({at.x, at.y});
    processEventsUntil([&] { return popup.finished() || (m_client && m_client->terminated()); });
    popup.hide();
    return popup.choice();
}

void QtBackend::setApplicationTitle(const std::string&) {
    // No window carries it: the main form's caption names the program on the taskbar. (Qt's
    // application display name would be appended to every window title.)
}

void QtBackend::setApplicationIcon(const Icon& icon) {
    QApplication::setWindowIcon(this->icon(icon.Handle()));
}

void QtBackend::desktopSettingsChanged() {
    // A change of theme comes as several events at once: the program hears of it once, after
    // the palette has settled.
    if (m_settingsChangePending)
        return;
    m_settingsChangePending = true;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            m_settingsChangePending = false;
            setHintStyle(m_hintStyle);
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* form = dynamic_cast<QtFormPeer*>(peerOf(window));
                if (!form)
                    continue;
                for (QWidget* widget : window->findChildren<QWidget*>())
                    if (QtPeer* peer = peerOf(widget))
                        peer->applyLook();
                form->applyLook();
            }
            if (m_client)
                m_client->settingsChanged();
        },
        Qt::QueuedConnection);
}

WindowHandle QtBackend::createMessageWindow(WindowProc proc) {
    return m_messageWindows.create(std::move(proc));
}

void QtBackend::destroyMessageWindow(WindowHandle window) {
    m_messageWindows.destroy(window);
}

bool QtBackend::postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                            std::intptr_t lParam) {
    if (!m_messageWindows.exists(window))
        return false;
    QMetaObject::invokeMethod(
        m_context.get(),
        [=, this] {
            m_messageWindows.send(window, msg, wParam, lParam,
                                  [this](auto&& call) { deliver(call); });
        },
        Qt::QueuedConnection);
    return true;
}

std::intptr_t QtBackend::defaultWindowProc(WindowHandle, std::uint32_t, std::uintptr_t,
                                           std::intptr_t) {
    return 0;
}

Point QtBackend::cursorPos() {
    const QPoint pos = QCursor::pos();
    return {pos.x(), pos.y()};
}

Size QtBackend::screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QSize size = screen->geometry().size();
    return {size.width(), size.height()};
}

void QtBackend::announce(const std::string& text) {
    // Queued behind the event being handled, so that the windows it closed are gone first.
    QMetaObject::invokeMethod(
        m_context.get(), [text] { announceText(text); }, Qt::QueuedConnection);
}

void QtBackend::setHintStyle(const HintStyle& style) {
    m_hintStyle = style;
    if (auto* horavellStyle = dynamic_cast<HoravellStyle*>(QApplication::style()))
        horavellStyle->setHintPause(style.pauseMs);
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, systemColor(style.color));
    palette.setColor(QPalette::ToolTipText, systemColor(Color::InfoText));
    palette.setColor(QPalette::Window, systemColor(style.color));
    palette.setColor(QPalette::WindowText, systemColor(Color::InfoText));
    QToolTip::setPalette(palette);
    QToolTip::setFont(toQFont(Font{}));
}

std::shared_ptr<const IconImage> QtBackend::createIcon(std::vector<std::uint8_t> iconFile) {
    // An icon file starts with a reserved 0, type 1 and a count of images of at least 1.
    const bool isIcon = iconFile.size() >= 6 && iconFile[0] == 0 && iconFile[1] == 0 &&
                        iconFile[2] == 1 && iconFile[3] == 0 && (iconFile[4] | iconFile[5]) != 0;
    QImage image;
    if (isIcon)
        image.loadFromData(iconFile.data(), static_cast<int>(iconFile.size()), "ICO");
    if (image.isNull())
        throw Error("The data is not an icon file");
    const std::uintptr_t handle = m_nextIcon++;
    return std::make_shared<QtIconImage>(std::move(iconFile), handle,
                                         QIcon(QPixmap::fromImage(image)), m_icons);
}

} // namespace horavell
