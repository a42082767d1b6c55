#include "platform/linux/StatusNotifierItem.h"

#include "platform/linux/DBusMenuObject.h"
#include "platform/linux/StatusNotifierItemObject.h"

#include <atomic>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace horavell {
namespace {

constexpr char ItemPath[] = "/StatusNotifierItem";
constexpr char MenuPath[] = "/MenuBar";
constexpr char WatcherService[] = "org.kde.StatusNotifierWatcher";

QString nextConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("horavell-status-notifier-%1").arg(++count);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(Handlers handlers)
    : m_connectionName(nextConnectionName()),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)) {
    m_menu = std::make_unique<DBusMenuObject>(m_bus, std::move(handlers.menuItemChosen));
    m_item = std::make_unique<StatusNotifierItemObject>(
        m_bus, StatusNotifierItemObject::Handlers{std::move(handlers.activate),
                                                  std::move(handlers.contextMenu),
                                                  std::move(handlers.secondaryActivate)});
    if (!m_bus.isConnected())
        return;
    static std::atomic<int> items{0};
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(++items);
    m_objectsRegistered = m_bus.registerVirtualObject(ItemPath, m_item.get()) &&
                          m_bus.registerVirtualObject(MenuPath, m_menu.get()) &&
                          m_bus.registerService(m_service);
    if (m_objectsRegistered)
        registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    // Leaving the bus takes the item from the watcher and every host.
    m_bus.unregisterObject(ItemPath);
    m_bus.unregisterObject(MenuPath);
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool StatusNotifierItem::isConnected() const {
    return m_objectsRegistered;
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        WatcherService, "/StatusNotifierWatcher", WatcherService, "RegisterStatusNotifierItem");
    call << m_service;
    // Not waited for: a watcher in this very thread would never answer a blocking call.
    m_bus.asyncCall(call);
}

void StatusNotifierItem::setIcon(const QIcon& icon) {
    m_item->setIcon(icon);
}

void StatusNotifierItem::setToolTip(const QString& text) {
    m_item->setToolTip(text);
}

void StatusNotifierItem::setMenu(const std::vector<ShellMenuItem>& items) {
    m_menu->setItems(items);
}

} // namespace horavell
