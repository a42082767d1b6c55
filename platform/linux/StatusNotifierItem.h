#pragma once

#include "ports/ShellNotifyPort.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <QDBusConnection>
#include <QIcon>
#include <QString>

namespace horavell {

class DBusMenuObject;
class StatusNotifierItemObject;

// One icon of a StatusNotifierItem host (KDE Plasma, Xfce's and LXQt's panels, waybar, GNOME
// with its AppIndicator extension): the item's object /StatusNotifierItem
// (org.kde.StatusNotifierItem, StatusNotifierItemObject.h) and its menu /MenuBar
// (com.canonical.dbusmenu, DBusMenuObject.h), on a session bus connection of its own under the
// name org.kde.StatusNotifierItem-PID-N, registered with the bus's org.kde.StatusNotifierWatcher.
// The host's requests come back through the handlers, on the user-interface thread; x and y are
// the screen point the host gives.
class StatusNotifierItem {
public:
    struct Handlers {
        std::function<void(ScreenPoint)> activate;          // Activate: the primary click
        std::function<void(ScreenPoint)> contextMenu;       // ContextMenu: the menu click
        std::function<void(ScreenPoint)> secondaryActivate; // SecondaryActivate: middle click
        std::function<void(std::size_t index)> menuItemChosen;
    };

    // Connects to the session bus and registers the item with the watcher; isConnected() says
    // whether the connection and the objects could be made.
    explicit StatusNotifierItem(Handlers handlers);
    ~StatusNotifierItem();

    bool isConnected() const;
    // The bus name the item registers with the watcher.
    const QString& service() const { return m_service; }
    // Registers the item again, for a watcher that started afresh.
    void registerWithWatcher();

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);
    void setMenu(const std::vector<ShellMenuItem>& items);

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_service;
    std::unique_ptr<StatusNotifierItemObject> m_item;
    std::unique_ptr<DBusMenuObject> m_menu;
    bool m_objectsRegistered = false;
};

} // namespace horavell
