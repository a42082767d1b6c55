#pragma once

#include "platform/linux/SessionBusProbe.h"
#include "ports/ShellNotifyPort.h"
#include "toolkit/Backend.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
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
//
// Nothing of it waits on the bus: the connection is made once the bus has answered a probe
// (SessionBusProbe), and the name and the watcher's registration are asked for without waiting
// for the answer. Until then the icon, tip and menu are kept for the objects.
class StatusNotifierItem {
public:
    struct Handlers {
        std::function<void(ScreenPoint)> activate;          // Activate: the primary click
        std::function<void(ScreenPoint)> contextMenu;       // ContextMenu: the menu click
        std::function<void(ScreenPoint)> secondaryActivate; // SecondaryActivate: middle click
        std::function<void(std::size_t index)> menuItemChosen;
        // The bus gave no answer (busSilent), or would not give the item its connection, objects
        // or name: the item stands for no icon. Runs once, as an event of its own.
        std::function<void(bool busSilent)> lost;
        // The item has asked the watcher to take it: at its first registration and at every
        // registerWithWatcher() after it.
        std::function<void()> askedWatcher;
    };

    // Starts joining the session bus; the backend must outlive the item.
    StatusNotifierItem(Backend& backend, Handlers handlers);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // The item owns its name on the bus and has asked the watcher to take it.
    bool registered() const { return m_registered; }
    // The item could not join the bus (lost has run or is on its way).
    bool lost() const { return m_lost; }
    // The bus name the item registers with the watcher.
    const QString& service() const { return m_service; }
    // The unique name of the item's own connection; empty until it has joined the bus.
    QString uniqueName() const;
    // Registers the item again, for a watcher that started afresh; nothing before the item is
    // registered.
    void registerWithWatcher();

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);
    void setMenu(const std::vector<ShellMenuItem>& items);

private:
    void join(SessionBusProbe::Answer answer);
    void takeName();
    void lose(bool busSilent);

    Backend& m_backend;
    Handlers m_handlers;
    QString m_connectionName;
    QString m_service;
    std::unique_ptr<SessionBusProbe> m_probe;
    std::optional<QDBusConnection> m_bus;
    std::unique_ptr<StatusNotifierItemObject> m_item;
    std::unique_ptr<DBusMenuObject> m_menu;
    QIcon m_icon;
    QString m_toolTip;
    std::vector<ShellMenuItem> m_menuItems;
    bool m_registered = false;
    bool m_lost = false;
    // Ends with the item: a posted call finds it gone, and the answers of its calls still on the
    // way are no longer delivered.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
    QObject m_calls;
};

} // namespace horavell
