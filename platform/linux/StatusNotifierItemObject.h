#pragma once

#include "platform/linux/DBusInterface.h"
#include "ports/ShellNotifyPort.h"

#include <functional>
#include <vector>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QIcon>
#include <QString>

namespace horavell {

// The item's object /StatusNotifierItem (org.kde.StatusNotifierItem): its icon, its tooltip and
// the host's requests, which come back through the handlers with the screen point the host gives
// (one outside the range any screen lies in is refused). Its signals go out on `bus`.
class StatusNotifierItemObject : public QDBusVirtualObject {
public:
    struct Handlers {
        std::function<void(ScreenPoint)> activate;          // Activate: the primary click
        std::function<void(ScreenPoint)> contextMenu;       // ContextMenu: the menu click
        std::function<void(ScreenPoint)> secondaryActivate; // SecondaryActivate: middle click
    };

    // The farthest a screen point may lie from the origin in either direction, in pixels: no
    // screen reaches so far, and a window's size added to such a point stays far within an int.
    static constexpr int ScreenPointLimit = 1 << 24;

    StatusNotifierItemObject(QDBusConnection bus, Handlers handlers);

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    DBusInterface itemInterface();
    QDBusMessage pointed(const QDBusMessage& call, const std::function<void(ScreenPoint)>& handler);
    void emitSignal(const char* name);

    QDBusConnection m_bus;
    Handlers m_handlers;
    QIcon m_icon;
    QString m_toolTip;
    DBusObjectInterfaces m_interfaces;
};

} // namespace horavell
