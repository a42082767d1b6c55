/*
 * Puts one tray icon on the session bus in asynchronous steps: the constructor starts a probe,
 * join() opens a private connection and exports the icon and menu objects, and takeName() claims
 * the bus name, whose reply leads to the first registration with the watcher. The setters work at
 * any point, since they keep the value and pass it on once the objects exist. A step that fails
 * before registration ends in lose().
 */
#include "platform/linux/StatusNotifierItem.h"

#include "platform/linux/DBusMenuObject.h"
#include "platform/linux/SessionBusProbe.h"
#include "platform/linux/StatusNotifierItemObject.h"

#include <atomic>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace horavell {
namespace {

constexpr char ItemPath[] = "/StatusNotifierItem";
constexpr char MenuPath[] = "/MenuBar";
constexpr char WatcherService[] = "org.kde.StatusNotifierWatcher";
// RequestName's flag and its answer (the values that D-Bus defines for them).
constexpr unsigned DoNotQueue = 4;
constexpr unsigned PrimaryOwner = 1;

// Counts from 1 and is shared by the whole process, so two items differ in both connection name
// and service name: the first ends in -1, the second in -2.
int nextItem() {
    static std::atomic<int> count{0};
    return ++count;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(Backend& backend, Handlers handlers)
    : m_backend(backend), m_handlers(std::move(handlers)) {
    const int item = nextItem();
    m_connectionName = QStringLiteral("horavell-status-notifier-%1").arg(item);
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(item);
    m_probe = std::make_unique<SessionBusProbe>(
        backend, [this](SessionBusProbe::Answer answer) { join(answer); });
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!m_bus)
        return;
    // Leaving the bus takes the item from the watcher and every host.
    m_bus->unregisterObject(ItemPath);
    // Both objects leave the connection while they still exist, since the members are destroyed
    // only after this body.
    m_bus->unregisterObject(MenuPath);
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void StatusNotifierItem::join(SessionBusProbe::Answer answer) {
    // Destroys the probe from inside its own callback, which works because the probe moves the
    // handler to a local and touches no member after the call.
    m_probe.reset();
    if (answer != SessionBusProbe::Answer::Answered) {
        lose(answer == SessionBusProbe::Answer::Silent);
        return;
    }
    // The bus has just answered, so Qt's connection is made at once.
    m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    m_menu = std::make_unique<DBusMenuObject>(*m_bus, m_handlers.menuItemChosen);
    m_item = std::make_unique<StatusNotifierItemObject>(
        *m_bus, StatusNotifierItemObject::Handlers{m_handlers.activate, m_handlers.contextMenu,
                                                   m_handlers.secondaryActivate});
    // The kept values go in before the objects are exported, so a host's first read finds them
    // filled.
    m_menu->setItems(m_menuItems);
    m_item->setIcon(m_icon);
    m_item->setToolTip(m_toolTip);
    // The checks stop at the first failure. m_bus stays set even then, so the destructor still
    // unregisters and disconnects.
    if (m_bus->isConnected() && m_bus->registerVirtualObject(ItemPath, m_item.get()) &&
        m_bus->registerVirtualObject(MenuPath, m_menu.get()))
        takeName();
    else
        lose(false);
}

void StatusNotifierItem::takeName() {
    QDBusMessage request = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName");
    request << m_service << DoNotQueue;
    auto* pending = new QDBusPendingCallWatcher(m_bus->asyncCall(request), &m_calls);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, &m_calls,
                     [this](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         const QDBusPendingReply<unsigned> reply = *call;
                         // With DoNotQueue a name owned by another connection is refused at once
                         // instead of queued for, so an error or any value but 1 counts as
                         // failure.
                         if (!reply.isValid() || reply.value() != PrimaryOwner) {
                             lose(false);
                             return;
                         }
                         m_registered = true;
                         registerWithWatcher();
                     });
}

void StatusNotifierItem::lose(bool busSilent) {
    m_lost = true;
    // Posted because the handler may destroy the item: the closure holds its own copy of the
    // handler and a weak pointer, and touches no member. lost() is already true before it runs.
    m_backend.post([lost = m_handlers.lost, busSilent, alive = std::weak_ptr<int>(m_lifetime)] {
        if (!alive.expired() && lost)
            lost(busSilent);
    });
}

void StatusNotifierItem::registerWithWatcher() {
    if (!m_registered)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        WatcherService, "/StatusNotifierWatcher", WatcherService, "RegisterStatusNotifierItem");
    call << m_service;
    // Not waited for: a watcher in this very thread would never answer a blocking call.
    m_bus->asyncCall(call);
    // Tells only that the request was sent; the watcher's reply is not looked at.
    if (m_handlers.askedWatcher)
        m_handlers.askedWatcher();
}

QString StatusNotifierItem::uniqueName() const {
    return m_bus ? m_bus->baseService() : QString();
}

void StatusNotifierItem::setIcon(const QIcon& icon) {
    m_icon = icon;
    if (m_item)
        m_item->setIcon(icon);
}

void StatusNotifierItem::setToolTip(const QString& text) {
    m_toolTip = text;
    if (m_item)
        m_item->setToolTip(text);
}

void StatusNotifierItem::setMenu(const std::vector<ShellMenuItem>& items) {
    m_menuItems = items;
    if (m_menu)
        m_menu->setItems(items);
}

} // namespace horavell
