#include "platform/linux/QtTrayShell.h"

#include "platform/linux/SessionBusProbe.h"
#include "platform/linux/SessionPlatform.h"
#include "platform/linux/StatusNotifierItem.h"
#include "platform/linux/WatcherSignals.h"
#include "platform/linux/XEmbedTrayWatch.h"
#include "toolkit/qt/QtBackend.h"

#include <chrono>
#include <cstring>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

namespace horavell {

namespace {

constexpr char WatcherService[] = "org.kde.StatusNotifierWatcher";
// How long the notification area may be gone (a panel restarting) before it counts as vanished.
constexpr std::chrono::milliseconds TimeBeforeVanished{5000};
// How long a watcher may take to announce an item that asked it before the shell reads its list.
constexpr std::chrono::milliseconds ListingPatience{2000};
// How many times in a row an item registers again that the watcher neither announces nor lists.
constexpr int MostUnlistedRegistrations = 3;

// Qt's window of an XEmbed tray icon.
bool isXEmbedIconWindow(const QObject* object) {
    return std::strcmp(object->metaObject()->className(), "QSystemTrayIconSys") == 0;
}

QString tipText(const NotifyIconData& data) {
    return QString::fromUtf8(data.szTip,
                             static_cast<qsizetype>(strnlen(data.szTip, sizeof data.szTip)));
}

QDBusMessage watcherPropertyQuery(const char* property) {
    QDBusMessage query = QDBusMessage::createMethodCall(WatcherService, "/StatusNotifierWatcher",
                                                        "org.freedesktop.DBus.Properties", "Get");
    query << QString(WatcherService) << QString(property);
    return query;
}

QDBusMessage hostRegisteredQuery() {
    return watcherPropertyQuery("IsStatusNotifierHostRegistered");
}

// A watcher lists an item by the name it registered with or by its connection's own name, alone
// or followed by the item's object path.
bool listed(const QStringList& items, const StatusNotifierItem& item) {
    for (const QString& listedItem : items)
        for (const QString& name : {item.service(), item.uniqueName()})
            if (listedItem == name || listedItem.startsWith(name + '/'))
                return true;
    return false;
}

} // namespace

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
    m_listingPatience.setSingleShot(true);
    m_listingPatience.setInterval(ListingPatience);
    connect(&m_listingPatience, &QTimer::timeout, this,
            [this] { registerItemsMissingFromWatcher(); });
    m_vanishing.setSingleShot(true);
    m_vanishing.setInterval(TimeBeforeVanished);
    connect(&m_vanishing, &QTimer::timeout, this, [this] { dropVanishedIcons(); });
    m_xembedWatch = std::make_unique<XEmbedTrayWatch>([this] { followNotificationArea(); });
    probeSessionBus();
    m_hadArea = hasNotificationArea();
    followNotificationArea();
}

void QtTrayShell::probeSessionBus() {
    // Qt's session bus is taken up only once the bus has answered, and Qt's tray (whose questions
    // go to the session bus, each on a new connection) only once it answered or refused: until
    // then there is no notification area. A bus that gives no answer is asked again until it does.
    m_probe = std::make_unique<SessionBusProbe>(m_backend, [this](SessionBusProbe::Answer answer) {
        m_probe.reset();
        m_sessionBusSilent = answer == SessionBusProbe::Answer::Silent;
        if (m_sessionBusSilent)
            probeSessionBus();
        else if (answer == SessionBusProbe::Answer::Answered && !m_watcher)
            joinSessionBus();
        else if (answer == SessionBusProbe::Answer::Answered)
            askWhetherHostRegistered();
        followNotificationArea();
    });
}

void QtTrayShell::joinSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_watcher = std::make_unique<QDBusServiceWatcher>(
        WatcherService, bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] {
        m_watcherRunning = true;
        for (auto& [key, entry] : m_entries)
            if (entry.item) {
                entry.unlistedRegistrations = 0;
                entry.item->registerWithWatcher();
            }
        askWhetherHostRegistered();
    });
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        m_watcherRunning = false;
        m_hostRegistered = false;
        followNotificationArea();
    });
    WatcherSignals::Handlers news;
    news.hostsChanged = [this] { askWhetherHostRegistered(); };
    news.itemRegistered = [this](const QString& item) { takeUpListed(item); };
    news.itemUnregistered = [this](const QString& item) {
        // A watcher that drops an item still on the bus has forgotten it.
        for (auto& [key, entry] : m_entries)
            if (entry.item && entry.item->registered() && listed({item}, *entry.item))
                entry.item->registerWithWatcher();
    };
    m_watcherSignals = std::make_unique<WatcherSignals>(bus, std::move(news));
    // The answer comes through the loop, as the watcher's own news does: a watcher that
    // answers slowly holds nothing up. Until it comes, only an XEmbed tray counts.
    m_watcherRunning = true;
    askWhetherHostRegistered();
}

QtTrayShell::~QtTrayShell() {
    qApp->removeEventFilter(this);
}

QSystemTrayIcon* QtTrayShell::trayIcon(std::uintptr_t window, std::uint32_t id) const {
    const auto found = m_entries.find({window, id});
    return found == m_entries.end() ? nullptr : found->second.icon.get();
}

bool QtTrayShell::qtTrayUsable() const {
    return !m_probe && !m_sessionBusSilent;
}

bool QtTrayShell::xembedTrayRunning() const {
    // Only a tray that owns the X screen's selection counts. Qt's answer speaks of a
    // StatusNotifierItem host as well, which the watcher tells of: a host that Qt finds before
    // the watcher's answer came (one that restarted) would have an icon of Qt's own made for it,
    // an item the host may keep showing after it went. Off X11 Qt's answer is about the host
    // alone (and Qt keeps a first "none" for the whole run).
    if (!m_xembedWatch->trayRunning() || !qtTrayUsable())
        return false;
    // Asked only while no host is registered: Qt keeps its first answer on whether to show its
    // tray icons as StatusNotifierItems, and they must stay on XEmbed.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayShell::hasNotificationArea() const {
    return m_hostRegistered || xembedTrayRunning();
}

bool QtTrayShell::notifyIcon(ShellMessage message, const NotifyIconData& data) {
    const EntryKey key{data.hWnd, data.uID};
    auto found = m_entries.find(key);
    switch (message) {
    case ShellMessage::Add:
        if (found == m_entries.end())
            found = m_entries.emplace(key, Entry{data, nullptr, nullptr}).first;
        found->second.data = data;
        showOnAvailableRoad(key, found->second);
        return found->second.item ? !found->second.item->lost() : xembedTrayRunning();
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
        if (found->second.icon)
            found->second.icon->hide();
        m_entries.erase(found);
        return true;
    }
    return false;
}

void QtTrayShell::showOnAvailableRoad(const EntryKey& key, Entry& entry) {
    if (m_hostRegistered && !entry.item) {
        entry.icon.reset();
        StatusNotifierItem::Handlers handlers;
        const auto menuRequest = [this, key](ScreenPoint at) {
            if (const auto found = m_entries.find(key); found != m_entries.end())
                post(found->second, TrayMouseMessage::RightButtonUp, at);
        };
        handlers.contextMenu = menuRequest;
        if (primaryClickBringsWindowBack(QGuiApplication::platformName().toStdString(),
                                         qgetenv("XDG_CURRENT_DESKTOP").toStdString())) {
            // Where the program's own menu would not work at the icon, the host draws the menu,
            // and the primary click chooses its first item (Tweak..., which brings the window
            // back), as a click on an application's icon does on such desktops.
            handlers.activate = [this, key](ScreenPoint) {
                if (const auto found = m_entries.find(key); found != m_entries.end())
                    m_backend.postMessage(found->second.data.hWnd, ShellMenuCommand, 0, 0);
            };
        } else {
            // The primary click opens the same menu: a host that never asks for the context
            // menu still leaves the user a way to the program.
            handlers.activate = menuRequest;
        }
        handlers.secondaryActivate = [this, key](ScreenPoint at) {
            if (const auto found = m_entries.find(key); found != m_entries.end())
                post(found->second, TrayMouseMessage::MiddleButtonUp, at);
        };
        handlers.menuItemChosen = [this, key](std::size_t index) {
            if (const auto found = m_entries.find(key); found != m_entries.end())
                m_backend.postMessage(found->second.data.hWnd, ShellMenuCommand, index, 0);
        };
        // An item that cannot join the bus leaves the icons to an XEmbed tray, if there is one,
        // or to the count of a notification area gone.
        handlers.lost = [this](bool busSilent) {
            m_hostRegistered = false;
            // Qt's tray would wait on a silent bus as well: the bus is probed again first.
            if (busSilent && !m_probe)
                probeSessionBus();
            followNotificationArea();
        };
        handlers.askedWatcher = [this, key] { awaitListing(key); };
        entry.item = std::make_unique<StatusNotifierItem>(m_backend, std::move(handlers));
        if (const auto menu = m_menus.find(key); menu != m_menus.end())
            entry.item->setMenu(menu->second);
    } else if (!m_hostRegistered && !entry.icon && qtTrayUsable()) {
        entry.item.reset();
        entry.icon = std::make_unique<QSystemTrayIcon>();
    }
    apply(entry, entry.data.uFlags | NotifyIconFlags::Icon);
    if (entry.icon)
        entry.icon->show();
}

void QtTrayShell::setMenu(const NotifyIconData& data, const std::vector<ShellMenuItem>& items) {
    const EntryKey key{data.hWnd, data.uID};
    m_menus[key] = items;
    if (const auto found = m_entries.find(key); found != m_entries.end() && found->second.item)
        found->second.item->setMenu(items);
}

void QtTrayShell::apply(Entry& entry, std::uint32_t flags) {
    QIcon picture;
    if ((flags & NotifyIconFlags::Icon) || (entry.icon && entry.icon->icon().isNull())) {
        // An icon without a picture is never shown: an unknown handle shows the program's icon.
        picture = m_backend.icon(entry.data.hIcon);
        if (picture.isNull())
            picture = QApplication::windowIcon();
    }
    if (entry.icon) {
        if (!picture.isNull())
            entry.icon->setIcon(picture);
        // As on Windows, a modification without the tip flag leaves the tip as it was.
        if (flags & NotifyIconFlags::Tip)
            entry.icon->setToolTip(tipText(entry.data));
    }
    if (entry.item) {
        if (!picture.isNull())
            entry.item->setIcon(picture);
        if (flags & NotifyIconFlags::Tip)
            entry.item->setToolTip(tipText(entry.data));
    }
}

void QtTrayShell::post(const Entry& entry, std::intptr_t mouse, std::optional<ScreenPoint> at) {
    if (entry.data.uCallbackMessage == 0)
        return;
    m_actionPoint = at;
    m_backend.postMessage(entry.data.hWnd, entry.data.uCallbackMessage, entry.data.uID, mouse);
}

void QtTrayShell::askWhetherHostRegistered() {
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostRegisteredQuery()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // Asked at start before anything is known of the watcher: no owner of its name
                // means none runs.
                if (reply.isError() && reply.error().type() == QDBusError::ServiceUnknown)
                    m_watcherRunning = false;
                m_hostRegistered =
                    m_watcherRunning && reply.isValid() && reply.value().variant().toBool();
                followNotificationArea();
            });
}

void QtTrayShell::awaitListing(const EntryKey& key) {
    if (const auto found = m_entries.find(key); found != m_entries.end())
        ++found->second.unlistedRegistrations;
    m_listingPatience.start();
}

void QtTrayShell::takeUpListed(const QString& item) {
    bool anyAwaited = false;
    for (auto& [key, entry] : m_entries) {
        if (entry.item && entry.item->registered() && listed({item}, *entry.item))
            entry.unlistedRegistrations = 0;
        anyAwaited = anyAwaited || (entry.item && entry.unlistedRegistrations > 0);
    }
    if (!anyAwaited)
        m_listingPatience.stop();
}

void QtTrayShell::registerItemsMissingFromWatcher() {
    // A watcher that started afresh may have refused a registration without a word (gtk-sni-tray's
    // owns its name a moment before it serves its object): an item it does not list registers
    // again. One that announces nothing at all is read here once.
    if (!m_watcherRunning)
        return;
    auto* pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(
                                        watcherPropertyQuery("RegisteredStatusNotifierItems")),
                                    this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (!m_watcherRunning || !reply.isValid())
                    return;
                const QStringList items = reply.value().variant().toStringList();
                for (auto& [key, entry] : m_entries) {
                    if (!entry.item || !entry.item->registered())
                        continue;
                    if (listed(items, *entry.item))
                        entry.unlistedRegistrations = 0;
                    else if (entry.unlistedRegistrations < MostUnlistedRegistrations)
                        entry.item->registerWithWatcher();
                }
            });
}

void QtTrayShell::followNotificationArea() {
    const bool anyArea = hasNotificationArea();
    const bool appeared = anyArea && !m_hadArea;
    m_hadArea = anyArea;
    // A notification area gone while icons are shown is counted out from its going.
    if (anyArea || m_entries.empty())
        m_vanishing.stop();
    else if (!m_vanishing.isActive())
        m_vanishing.start();
    if (m_entries.empty()) {
        // A notification area that appeared while no icon is shown (the program waits minimised
        // for one, or the last one went away) is one started afresh: the icons come to it.
        if (appeared)
            m_backend.post([this] {
                if (onRestarted)
                    onRestarted();
            });
        return;
    }
    // A host that came or went takes the icons to the other road, where there is one.
    if (anyArea)
        for (auto& [key, entry] : m_entries)
            if (m_hostRegistered ? !entry.item : !entry.icon)
                showOnAvailableRoad(key, entry);
}

void QtTrayShell::dropVanishedIcons() {
    if (hasNotificationArea() || m_entries.empty())
        return;
    for (auto& [key, entry] : m_entries)
        if (entry.icon)
            entry.icon->hide();
    m_entries.clear();
    m_backend.post([this] {
        if (onVanished)
            onVanished();
    });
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
        if (entry.icon && entry.icon->isVisible() &&
            (m_entries.size() == 1 || entry.icon->geometry().contains(at))) {
            post(entry, *msg, std::nullopt);
            break;
        }
    return false;
}

} // namespace horavell
