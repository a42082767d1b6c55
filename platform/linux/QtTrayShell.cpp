#include "platform/linux/QtTrayShell.h"

#include "toolkit/qt/QtBackend.h"

#include <cstring>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMouseEvent>
#include <QWidget>

namespace horavell {

namespace {

// Qt's window of an XEmbed tray icon; a host of StatusNotifierItem has no window of ours.
bool isXEmbedIconWindow(const QObject* object) {
    return std::strcmp(object->metaObject()->className(), "QSystemTrayIconSys") == 0;
}

QString tipText(const NotifyIconData& data) {
    return QString::fromUtf8(data.szTip,
                             static_cast<qsizetype>(strnlen(data.szTip, sizeof data.szTip)));
}

} // namespace

std::optional<std::intptr_t> activationMessage(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayMouseMessage::LeftButtonUp;
    case QSystemTrayIcon::DoubleClick:
        return TrayMouseMessage::LeftButtonDoubleClick;
    case QSystemTrayIcon::Context:
        return TrayMouseMessage::RightButtonUp;
    case QSystemTrayIcon::MiddleClick:
        return TrayMouseMessage::MiddleButtonUp;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return std::nullopt;
}

std::optional<std::intptr_t> mouseMessage(int eventType, int button) {
    if (eventType == QEvent::MouseButtonRelease) {
        switch (button) {
        case Qt::LeftButton:
            return TrayMouseMessage::LeftButtonUp;
        case Qt::RightButton:
            return TrayMouseMessage::RightButtonUp;
        case Qt::MiddleButton:
            return TrayMouseMessage::MiddleButtonUp;
        default:
            return std::nullopt;
        }
    }
    if (eventType == QEvent::MouseButtonDblClick && button == Qt::LeftButton)
        return TrayMouseMessage::LeftButtonDoubleClick;
    return std::nullopt;
}

QtTrayShell::QtTrayShell(QtBackend& backend) : m_backend(backend) {
    // Qt makes a new window for an XEmbed icon whenever a tray appears: its mouse events are
    // watched application-wide.
    qApp->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_watcher = std::make_unique<QDBusServiceWatcher>(
            "org.kde.StatusNotifierWatcher", bus, QDBusServiceWatcher::WatchForRegistration);
        connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, this,
                [this] { reshowAll(); });
    }
}

QtTrayShell::~QtTrayShell() {
    qApp->removeEventFilter(this);
}

QSystemTrayIcon* QtTrayShell::trayIcon(std::uintptr_t window, std::uint32_t id) const {
    const auto found = m_entries.find({window, id});
    return found == m_entries.end() ? nullptr : found->second.icon.get();
}

bool QtTrayShell::notifyIcon(ShellMessage message, const NotifyIconData& data) {
    const EntryKey key{data.hWnd, data.uID};
    auto found = m_entries.find(key);
    switch (message) {
    case ShellMessage::Add:
        if (found == m_entries.end()) {
            found = m_entries.emplace(key, Entry{data, std::make_unique<QSystemTrayIcon>()}).first;
            connect(found->second.icon.get(), &QSystemTrayIcon::activated, this,
                    [this, key](QSystemTrayIcon::ActivationReason reason) {
                        // Under XEmbed the activations come with the presses; the icon's
                        // window reports the releases instead (eventFilter).
                        const auto at = m_entries.find(key);
                        if (at == m_entries.end() || xembedInUse())
                            return;
                        if (const auto msg = activationMessage(reason))
                            post(at->second, *msg);
                    });
        }
        found->second.data = data;
        apply(found->second, data.uFlags);
        found->second.icon->show();
        return QSystemTrayIcon::isSystemTrayAvailable();
    case ShellMessage::Modify: {
        if (found == m_entries.end())
            return false;
        NotifyIconData& kept = found->second.data;
        kept.uFlags = data.uFlags;
        if (data.uFlags & NotifyIconFlags::Message)
            kept.uCallbackMessage = data.uCallbackMessage;
        if (data.uFlags & NotifyIconFlags::Icon)
            kept.hIcon = data.hIcon;
        if (data.uFlags & NotifyIconFlags::Tip)
            std::memcpy(kept.szTip, data.szTip, sizeof kept.szTip);
        apply(found->second, data.uFlags);
        return true;
    }
    case ShellMessage::Delete:
        if (found == m_entries.end())
            return false;
        found->second.icon->hide();
        m_entries.erase(found);
        return true;
    }
    return false;
}

void QtTrayShell::apply(Entry& entry, std::uint32_t flags) {
    QSystemTrayIcon& icon = *entry.icon;
    // A tray icon without a picture is never shown: an unknown handle shows the program's icon.
    if ((flags & NotifyIconFlags::Icon) || icon.icon().isNull()) {
        QIcon picture = m_backend.icon(entry.data.hIcon);
        icon.setIcon(picture.isNull() ? QApplication::windowIcon() : picture);
    }
    // As on Windows, a modification without the tip flag leaves the tip as it was.
    if (flags & NotifyIconFlags::Tip)
        icon.setToolTip(tipText(entry.data));
}

void QtTrayShell::post(const Entry& entry, std::intptr_t mouse) {
    if (entry.data.uCallbackMessage != 0)
        m_backend.postMessage(entry.data.hWnd, entry.data.uCallbackMessage, entry.data.uID, mouse);
}

bool QtTrayShell::xembedInUse() const {
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (isXEmbedIconWindow(widget))
            return true;
    return false;
}

bool QtTrayShell::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) ||
        !isXEmbedIconWindow(watched))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto msg = mouseMessage(type, mouse->button());
    if (!msg)
        return false;
    // The icon whose place in the tray the pointer is on.
    const QPoint at = mouse->globalPosition().toPoint();
    for (const auto& [key, entry] : m_entries)
        if (entry.icon->isVisible() &&
            (m_entries.size() == 1 || entry.icon->geometry().contains(at))) {
            post(entry, *msg);
            break;
        }
    return false;
}

void QtTrayShell::reshowAll() {
    for (auto& [key, entry] : m_entries) {
        entry.icon->hide();
        entry.icon->show();
    }
}

} // namespace horavell
