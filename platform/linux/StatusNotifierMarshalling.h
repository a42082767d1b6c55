#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace horavell {

// The structures that org.kde.StatusNotifierItem and com.canonical.dbusmenu carry, with their
// D-Bus signatures; registerStatusNotifierTypes() makes them known to Qt's D-Bus, once.

// An icon picture: width, height and ARGB32 pixels in network byte order, (iiay).
struct ItemImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using ItemImages = QList<ItemImage>;

// The tooltip: icon name, pictures, title and text, (sa(iiay)ss).
struct ItemToolTip {
    QString iconName;
    ItemImages images;
    QString title;
    QString text;
};

// A menu item with its children, (ia{sv}av).
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

// An item's properties, (ia{sv}); the names of the properties an item lost, (ias).
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;
struct MenuItemKeys {
    int id = 0;
    QStringList keys;
};
using MenuItemKeysList = QList<MenuItemKeys>;

// One event of EventGroup, (isvu): the item, the event's name, its data and its time.
struct MenuEvent {
    int id = 0;
    QString name;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEvents = QList<MenuEvent>;

QDBusArgument& operator<<(QDBusArgument& arg, const ItemImage& image);
const QDBusArgument& operator>>(const QDBusArgument& arg, ItemImage& image);
QDBusArgument& operator<<(QDBusArgument& arg, const ItemToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& arg, ItemToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& event);

void registerStatusNotifierTypes();

} // namespace horavell

Q_DECLARE_METATYPE(horavell::ItemImage)
Q_DECLARE_METATYPE(horavell::ItemToolTip)
Q_DECLARE_METATYPE(horavell::MenuLayout)
Q_DECLARE_METATYPE(horavell::MenuItemProperties)
Q_DECLARE_METATYPE(horavell::MenuItemKeys)
Q_DECLARE_METATYPE(horavell::MenuEvent)
