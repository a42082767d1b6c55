#include "platform/linux/DBusMenuObject.h"

#include "platform/linux/DBusMenuItems.h"

#include <QDBusArgument>

namespace horavell {
namespace {

constexpr char MenuPath[] = "/MenuBar";
constexpr char MenuInterface[] = "com.canonical.dbusmenu";
constexpr char PropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char IntrospectableInterface[] = "org.freedesktop.DBus.Introspectable";

QVariantMap onlyNamed(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty())
        return properties;
    QVariantMap named;
    for (const QString& name : names)
        if (properties.contains(name))
            named.insert(name, properties.value(name));
    return named;
}

QDBusMessage noSuchItem(const QDBusMessage& call) {
    return call.createErrorReply(QDBusError::InvalidArgs, "No such item");
}

} // namespace

DBusMenuObject::DBusMenuObject(QDBusConnection bus, std::function<void(std::size_t)> chosen)
    : m_bus(std::move(bus)), m_chosen(std::move(chosen)) {
    registerStatusNotifierTypes();
    const QVariantMap menuProperties{{"Version", 3u},
                                     {"TextDirection", QStringLiteral("ltr")},
                                     {"Status", QStringLiteral("normal")},
                                     {"IconThemePath", QStringList{}}};
    m_methods = {
        {IntrospectableInterface, "Introspect", "",
         [this](const QDBusMessage& call) { return introspection(call, introspect(MenuPath)); }},
        {PropertiesInterface, "Get", "ss",
         [menuProperties](const QDBusMessage& call) {
             return propertyReply(call, menuProperties.value(call.arguments()[1].toString()));
         }},
        {PropertiesInterface, "GetAll", "s",
         [menuProperties](const QDBusMessage& call) { return call.createReply(menuProperties); }},
        {MenuInterface, "GetLayout", "iias",
         [this](const QDBusMessage& call) { return getLayout(call); }},
        {MenuInterface, "GetGroupProperties", "aias",
         [this](const QDBusMessage& call) { return getGroupProperties(call); }},
        {MenuInterface, "GetProperty", "is",
         [this](const QDBusMessage& call) {
             const QVariantList args = call.arguments();
             const int id = args[0].toInt();
             if (!known(id))
                 return noSuchItem(call);
             return propertyReply(call, itemProperties(id).value(args[1].toString()));
         }},
        {MenuInterface, "Event", "isvu",
         [this](const QDBusMessage& call) { return menuEvent(call); }},
        {MenuInterface, "EventGroup", "a(isvu)",
         [this](const QDBusMessage& call) { return eventGroup(call); }},
        // The layout is always current: nothing needs an update before it is shown.
        {MenuInterface, "AboutToShow", "i",
         [](const QDBusMessage& call) { return call.createReply(false); }},
        {MenuInterface, "AboutToShowGroup", "ai",
         [](const QDBusMessage& call) {
             return call.createReply(
                 {QVariant::fromValue(QList<int>{}), QVariant::fromValue(QList<int>{})});
         }},
    };
}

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

bool DBusMenuObject::known(int id) const {
    return id == 0 || dbusMenuIndex(id, m_items.size()) >= 0;
}

QVariantMap DBusMenuObject::itemProperties(int id) const {
    if (id == 0)
        return {{"children-display", QStringLiteral("submenu")}};
    const long index = dbusMenuIndex(id, m_items.size());
    return index < 0 ? QVariantMap{} : dbusMenuProperties(m_items[static_cast<std::size_t>(index)]);
}

// The root holds the items, which hold none: any depth but 0 (a negative one is "all") gives the
// root its children, and no depth is ever counted down.
MenuLayout DBusMenuObject::layout(int id, int depth, const QStringList& names) const {
    MenuLayout item{id, onlyNamed(itemProperties(id), names), {}};
    if (id == 0 && depth != 0)
        for (std::size_t i = 0; i < m_items.size(); ++i)
            item.children.append(
                {dbusMenuId(i), onlyNamed(itemProperties(dbusMenuId(i)), names), {}});
    return item;
}

QDBusMessage DBusMenuObject::getLayout(const QDBusMessage& call) const {
    const QVariantList args = call.arguments();
    const int parent = args[0].toInt();
    if (!known(parent))
        return noSuchItem(call);
    return call.createReply(
        {QVariant::fromValue(m_revision),
         QVariant::fromValue(layout(parent, args[1].toInt(), args[2].toStringList()))});
}

QDBusMessage DBusMenuObject::getGroupProperties(const QDBusMessage& call) const {
    const QVariantList args = call.arguments();
    MenuItemPropertiesList items;
    const QStringList names = args[1].toStringList();
    for (const int id : qdbus_cast<QList<int>>(args[0]))
        if (known(id))
            items.append({id, onlyNamed(itemProperties(id), names)});
    return call.createReply(QVariant::fromValue(items));
}

void DBusMenuObject::handle(int id, const QString& event) {
    const long index = dbusMenuIndex(id, m_items.size());
    if (event == QLatin1String("clicked") && index >= 0 && m_chosen)
        m_chosen(static_cast<std::size_t>(index));
}

QDBusMessage DBusMenuObject::menuEvent(const QDBusMessage& call) {
    const QVariantList args = call.arguments();
    const int id = args[0].toInt();
    if (!known(id))
        return noSuchItem(call);
    handle(id, args[1].toString());
    return call.createReply();
}

QDBusMessage DBusMenuObject::eventGroup(const QDBusMessage& call) {
    QList<int> unknown;
    for (const MenuEvent& event : qdbus_cast<MenuEvents>(call.arguments()[0])) {
        if (known(event.id))
            handle(event.id, event.name);
        else
            unknown.append(event.id);
    }
    return call.createReply(QVariant::fromValue(unknown));
}

bool DBusMenuObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    return connection.send(dbusAnswer(message, m_methods));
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

} // namespace horavell
