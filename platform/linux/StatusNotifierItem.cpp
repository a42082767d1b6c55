#include "platform/linux/StatusNotifierItem.h"

#include "platform/linux/DBusMenuItems.h"

#include <atomic>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QImage>
#include <QtEndian>

namespace horavell {
namespace {

constexpr char ItemPath[] = "/StatusNotifierItem";
constexpr char ItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char MenuPath[] = "/MenuBar";
constexpr char MenuInterface[] = "com.canonical.dbusmenu";
constexpr char PropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char WatcherService[] = "org.kde.StatusNotifierWatcher";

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

} // namespace
} // namespace horavell

Q_DECLARE_METATYPE(horavell::ItemImage)
Q_DECLARE_METATYPE(horavell::ItemToolTip)
Q_DECLARE_METATYPE(horavell::MenuLayout)
Q_DECLARE_METATYPE(horavell::MenuItemProperties)
Q_DECLARE_METATYPE(horavell::MenuItemKeys)

namespace horavell {
namespace {

QDBusArgument& operator<<(QDBusArgument& arg, const ItemImage& image) {
    arg.beginStructure();
    arg << image.width << image.height << image.pixels;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, ItemImage& image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.pixels;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const ItemToolTip& tip) {
    arg.beginStructure();
    arg << tip.iconName << tip.images << tip.title << tip.text;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, ItemToolTip& tip) {
    arg.beginStructure();
    arg >> tip.iconName >> tip.images >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& layout) {
    arg.beginStructure();
    arg << layout.id << layout.properties;
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const MenuLayout& child : layout.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& layout) {
    arg.beginStructure();
    arg >> layout.id >> layout.properties;
    arg.beginArray();
    layout.children.clear();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        layout.children.append(qdbus_cast<MenuLayout>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemKeys& item) {
    arg.beginStructure();
    arg << item.id << item.keys;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemKeys& item) {
    arg.beginStructure();
    arg >> item.id >> item.keys;
    arg.endStructure();
    return arg;
}

void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<ItemImage>();
        qDBusRegisterMetaType<ItemImages>();
        qDBusRegisterMetaType<ItemToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<MenuItemPropertiesList>();
        qDBusRegisterMetaType<MenuItemKeys>();
        qDBusRegisterMetaType<MenuItemKeysList>();
        return true;
    }();
    (void)registered;
}

ItemImages iconImages(const QIcon& icon) {
    ItemImages images;
    if (icon.isNull())
        return images;
    for (const int size : {16, 22, 32}) {
        const QImage image =
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        ItemImage picture{image.width(), image.height(), {}};
        picture.pixels.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(picture.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        images.append(picture);
    }
    return images;
}

QVariantMap onlyNamed(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty())
        return properties;
    QVariantMap named;
    for (const QString& name : names)
        if (properties.contains(name))
            named.insert(name, properties.value(name));
    return named;
}

QDBusMessage propertyReply(const QDBusMessage& call, const QVariant& value) {
    if (!value.isValid())
        return call.createErrorReply(QDBusError::InvalidArgs, "No such property");
    return call.createReply(QVariant::fromValue(QDBusVariant(value)));
}

// The answer to Introspect, which a virtual object gets like any other call.
QDBusMessage introspection(const QDBusMessage& call, const QString& interfaces) {
    return call.createReply(
        QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection "
                       "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                       "introspect.dtd\">\n<node>\n") +
        interfaces + QStringLiteral(R"xml(<interface name="org.freedesktop.DBus.Properties">
<method name="Get"><arg name="interface_name" type="s" direction="in"/><arg name="property_name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
<method name="GetAll"><arg name="interface_name" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/></method>
</interface>
<interface name="org.freedesktop.DBus.Introspectable">
<method name="Introspect"><arg name="xml_data" type="s" direction="out"/></method>
</interface>
</node>
)xml"));
}

QDBusMessage unknownMethod(const QDBusMessage& call) {
    return call.createErrorReply(
        QDBusError::UnknownMethod,
        QStringLiteral("No method %1 in %2").arg(call.member(), call.interface()));
}

} // namespace

// The menu object: the items as the tray component last gave them.
class DBusMenuObject : public QDBusVirtualObject {
public:
    DBusMenuObject(QDBusConnection& bus, std::function<void(std::size_t)> chosen)
        : m_bus(bus), m_chosen(std::move(chosen)) {}

    void setItems(const std::vector<ShellMenuItem>& items);
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    MenuLayout layout(int id, int depth, const QStringList& names) const;
    QVariantMap itemProperties(int id) const;
    void click(int id);

    QDBusConnection& m_bus;
    std::function<void(std::size_t)> m_chosen;
    std::vector<ShellMenuItem> m_items;
    uint m_revision = 1;
};

void DBusMenuObject::setItems(const std::vector<ShellMenuItem>& items) {
    if (items == m_items)
        return;
    const bool sameItems = items.size() == m_items.size();
    MenuItemPropertiesList updated;
    if (sameItems)
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!(items[i] == m_items[i]))
                updated.append({dbusMenuId(i), dbusMenuProperties(items[i])});
    m_items = items;
    ++m_revision;
    if (sameItems) {
        QDBusMessage changed =
            QDBusMessage::createSignal(MenuPath, MenuInterface, "ItemsPropertiesUpdated");
        changed << QVariant::fromValue(updated) << QVariant::fromValue(MenuItemKeysList{});
        m_bus.send(changed);
    } else {
        QDBusMessage changed = QDBusMessage::createSignal(MenuPath, MenuInterface, "LayoutUpdated");
        changed << m_revision << 0;
        m_bus.send(changed);
    }
}

QVariantMap DBusMenuObject::itemProperties(int id) const {
    if (id == 0)
        return {{"children-display", QStringLiteral("submenu")}};
    const long index = dbusMenuIndex(id, m_items.size());
    return index < 0 ? QVariantMap{} : dbusMenuProperties(m_items[static_cast<std::size_t>(index)]);
}

MenuLayout DBusMenuObject::layout(int id, int depth, const QStringList& names) const {
    MenuLayout item{id, onlyNamed(itemProperties(id), names), {}};
    if (id == 0 && depth != 0)
        for (std::size_t i = 0; i < m_items.size(); ++i)
            item.children.append(layout(dbusMenuId(i), depth - 1, names));
    return item;
}

void DBusMenuObject::click(int id) {
    const long index = dbusMenuIndex(id, m_items.size());
    if (index >= 0 && m_chosen)
        m_chosen(static_cast<std::size_t>(index));
}

bool DBusMenuObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    QDBusMessage reply;
    if (member == "Introspect") {
        reply = introspection(message, introspect(message.path()));
    } else if (message.interface() == PropertiesInterface) {
        const QVariantMap all{{"Version", 3u},
                              {"TextDirection", QStringLiteral("ltr")},
                              {"Status", QStringLiteral("normal")},
                              {"IconThemePath", QStringList{}}};
        if (member == "Get" && args.size() == 2)
            reply = propertyReply(message, all.value(args[1].toString()));
        else if (member == "GetAll")
            reply = message.createReply(all);
        else
            reply = unknownMethod(message);
    } else if (member == "GetLayout" && args.size() == 3) {
        const int parent = args[0].toInt();
        if (parent != 0 && dbusMenuIndex(parent, m_items.size()) < 0)
            reply = message.createErrorReply(QDBusError::InvalidArgs, "No such item");
        else
            reply = message.createReply(
                {QVariant::fromValue(m_revision),
                 QVariant::fromValue(layout(parent, args[1].toInt(), args[2].toStringList()))});
    } else if (member == "GetGroupProperties" && args.size() == 2) {
        MenuItemPropertiesList items;
        const QStringList names = args[1].toStringList();
        for (const int id : qdbus_cast<QList<int>>(args[0]))
            if (id == 0 || dbusMenuIndex(id, m_items.size()) >= 0)
                items.append({id, onlyNamed(itemProperties(id), names)});
        reply = message.createReply(QVariant::fromValue(items));
    } else if (member == "GetProperty" && args.size() == 2) {
        reply = propertyReply(message, itemProperties(args[0].toInt()).value(args[1].toString()));
    } else if (member == "Event" && args.size() == 4) {
        if (args[1].toString() == "clicked")
            click(args[0].toInt());
        reply = message.createReply();
    } else if (member == "EventGroup" && args.size() == 1) {
        QList<int> unknown;
        const QDBusArgument events = args[0].value<QDBusArgument>();
        events.beginArray();
        while (!events.atEnd()) {
            int id = 0;
            QString event;
            QDBusVariant data;
            uint timestamp = 0;
            events.beginStructure();
            events >> id >> event >> data >> timestamp;
            events.endStructure();
            if (id != 0 && dbusMenuIndex(id, m_items.size()) < 0)
                unknown.append(id);
            else if (event == "clicked")
                click(id);
        }
        events.endArray();
        reply = message.createReply(QVariant::fromValue(unknown));
    } else if (member == "AboutToShow" && args.size() == 1) {
        reply = message.createReply(false); // the layout is always current
    } else if (member == "AboutToShowGroup" && args.size() == 1) {
        reply = message.createReply(
            {QVariant::fromValue(QList<int>{}), QVariant::fromValue(QList<int>{})});
    } else {
        reply = unknownMethod(message);
    }
    return connection.send(reply);
}

QString DBusMenuObject::introspect(const QString&) const {
    return QString::fromLatin1(R"xml(<interface name="com.canonical.dbusmenu">
<property name="Version" type="u" access="read"/>
<property name="TextDirection" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="IconThemePath" type="as" access="read"/>
<method name="GetLayout"><arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/></method>
<method name="GetGroupProperties"><arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="a(ia{sv})" name="properties" direction="out"/></method>
<method name="GetProperty"><arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/><arg type="v" name="value" direction="out"/></method>
<method name="Event"><arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/><arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
<method name="EventGroup"><arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/></method>
<method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
<method name="AboutToShowGroup"><arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/><arg type="ai" name="idErrors" direction="out"/></method>
<signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/></signal>
<signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
<signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
</interface>
)xml");
}

namespace {

QString nextConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("horavell-status-notifier-%1").arg(++count);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(Handlers handlers)
    : m_handlers(std::move(handlers)), m_connectionName(nextConnectionName()),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)) {
    registerTypes();
    m_menu = std::make_unique<DBusMenuObject>(m_bus, [this](std::size_t index) {
        if (m_handlers.menuItemChosen)
            m_handlers.menuItemChosen(index);
    });
    if (!m_bus.isConnected())
        return;
    static std::atomic<int> items{0};
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(++items);
    m_objectsRegistered = m_bus.registerVirtualObject(ItemPath, this) &&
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
    m_icon = icon;
    emitSignal("NewIcon");
}

void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    emitSignal("NewToolTip");
    emitSignal("NewTitle");
}

void StatusNotifierItem::setMenu(const std::vector<ShellMenuItem>& items) {
    m_menu->setItems(items);
}

void StatusNotifierItem::emitSignal(const char* name) {
    if (m_objectsRegistered)
        m_bus.send(QDBusMessage::createSignal(ItemPath, ItemInterface, name));
}

QVariantMap StatusNotifierItem::properties() const {
    return {
        {"Category", QStringLiteral("ApplicationStatus")},
        {"Id", QStringLiteral("horavell")},
        {"Title", m_toolTip},
        {"Status", QStringLiteral("Active")},
        {"WindowId", 0},
        {"IconName", QString()},
        {"IconPixmap", QVariant::fromValue(iconImages(m_icon))},
        {"IconThemePath", QString()},
        {"OverlayIconName", QString()},
        {"OverlayIconPixmap", QVariant::fromValue(ItemImages{})},
        {"AttentionIconName", QString()},
        {"AttentionIconPixmap", QVariant::fromValue(ItemImages{})},
        {"AttentionMovieName", QString()},
        {"ToolTip", QVariant::fromValue(ItemToolTip{QString(), {}, m_toolTip, QString()})},
        // The host calls ContextMenu for the program's own menu, or draws the one of Menu.
        {"ItemIsMenu", false},
        {"Menu", QVariant::fromValue(QDBusObjectPath(MenuPath))},
    };
}

QVariant StatusNotifierItem::property(const QString& name) const {
    return properties().value(name);
}

bool StatusNotifierItem::handleMessage(const QDBusMessage& message,
                                       const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    QDBusMessage reply;
    if (member == "Introspect") {
        reply = introspection(message, introspect(message.path()));
    } else if (message.interface() == PropertiesInterface) {
        if (member == "Get" && args.size() == 2)
            reply = propertyReply(message, property(args[1].toString()));
        else if (member == "GetAll")
            reply = message.createReply(properties());
        else
            reply = unknownMethod(message);
    } else if ((member == "Activate" || member == "ContextMenu" || member == "SecondaryActivate") &&
               args.size() == 2) {
        const ScreenPoint at{args[0].toInt(), args[1].toInt()};
        const auto& handler = member == "Activate"      ? m_handlers.activate
                              : member == "ContextMenu" ? m_handlers.contextMenu
                                                        : m_handlers.secondaryActivate;
        if (handler)
            handler(at);
        reply = message.createReply();
    } else if (member == "Scroll") {
        reply = message.createReply();
    } else {
        reply = unknownMethod(message);
    }
    return connection.send(reply);
}

QString StatusNotifierItem::introspect(const QString&) const {
    return QString::fromLatin1(R"xml(<interface name="org.kde.StatusNotifierItem">
<property name="Category" type="s" access="read"/>
<property name="Id" type="s" access="read"/>
<property name="Title" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="WindowId" type="i" access="read"/>
<property name="IconName" type="s" access="read"/>
<property name="IconPixmap" type="a(iiay)" access="read"/>
<property name="IconThemePath" type="s" access="read"/>
<property name="OverlayIconName" type="s" access="read"/>
<property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionIconName" type="s" access="read"/>
<property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
<property name="AttentionMovieName" type="s" access="read"/>
<property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
<property name="ItemIsMenu" type="b" access="read"/>
<property name="Menu" type="o" access="read"/>
<method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
<method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
<signal name="NewTitle"/>
<signal name="NewIcon"/>
<signal name="NewAttentionIcon"/>
<signal name="NewOverlayIcon"/>
<signal name="NewToolTip"/>
<signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>
)xml");
}

} // namespace horavell
