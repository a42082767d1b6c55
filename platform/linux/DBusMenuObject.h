#pragma once

#include "platform/linux/DBusInterface.h"
#include "platform/linux/StatusNotifierMarshalling.h"
#include "ports/ShellNotifyPort.h"

#include <cstddef>
#include <functional>
#include <vector>

#include <QDBusConnection>
#include <QDBusVirtualObject>

namespace horavell {

// The icon's menu as a com.canonical.dbusmenu object (/MenuBar) for a host that draws it: the
// items as the tray component last gave them (DBusMenuItems.h lays them out). A host's "clicked"
// event on an item comes back through `chosen`, with the item's index; whatever else a caller
// sends changes nothing. Its signals go out on `bus`.
class DBusMenuObject : public QDBusVirtualObject {
public:
    DBusMenuObject(QDBusConnection bus, std::function<void(std::size_t index)> chosen);

    void setItems(const std::vector<ShellMenuItem>& items);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    QDBusMessage getLayout(const QDBusMessage& call) const;
    QDBusMessage getGroupProperties(const QDBusMessage& call) const;
    QDBusMessage getProperty(const QDBusMessage& call) const;
    QDBusMessage menuEvent(const QDBusMessage& call);
    QDBusMessage eventGroup(const QDBusMessage& call);
    MenuLayout layout(int id, int depth, const QStringList& names) const;
    QVariantMap itemProperties(int id) const;
    bool known(int id) const;
    void handle(int id, const QString& event);

    DBusInterface menuInterface();

    QDBusConnection m_bus;
    std::function<void(std::size_t)> m_chosen;
    std::vector<ShellMenuItem> m_items;
    uint m_revision = 1;
    DBusObjectInterfaces m_interfaces;
};

} // namespace horavell
