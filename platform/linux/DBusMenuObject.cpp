#include "platform/linux/DBusMenuObject.h"

#include "platform/linux/DBusMenuItems.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace horavell {
namespace {

constexpr char MenuPath[] = "/MenuBar";
constexpr char MenuInterface[] = "com.canonical.dbusmenu";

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
    : m_bus(std::move(bus)), m_chosen(std::move(chosen)), m_interfaces({menuInterface()}) {
    registerStatusNotifierTypes();
}

DBusInterface DBusMenuObject::menuInterface() {
    return {
        MenuInterface,
        {
            {"GetLayout",
             {{"parentId", "i"}, {"recursionDepth", "i"}, {"propertyNames", "as"}},
             {{"revision", "u"}, {"layout", "(ia{sv}av)"}},
             [this](const QDBusMessage& call) { return getLayout(call); }},
            {"GetGroupProperties",
             {{"ids", "ai"}, {"propertyNames", "as"}},
             {{"properties", "a(ia{sv})"}},
             [this](const QDBusMessage& call) { return getGroupProperties(call); }},
            {"GetProperty",
             {{"id", "i"}, {"name", "s"}},
             {{"value", "v"}},
             [this](const QDBusMessage& call) { return getProperty(call); }},
            {"Event",
             {{"id", "i"}, {"eventId", "s"}, {"data", "v"}, {"timestamp", "u"}},
             {},
             [this](const QDBusMessage& call) { return menuEvent(call); }},
            {"EventGroup",
             {{"events", "a(isvu)"}},
             {{"idErrors", "ai"}},
             [this](const QDBusMessage& call) { return eventGroup(call); }},
            // The layout is always current: nothing needs an update before it is shown.
            {"AboutToShow",
             {{"id", "i"}},
             {{"needUpdate", "b"}},
             [](const QDBusMessage& call) { return call.createReply(false); }},
            {"AboutToShowGroup",
             {{"ids", "ai"}},
             {{"updatesNeeded", "ai"}, {"idErrors", "ai"}},
             [](const QDBusMessage& call) {
                 return call.createReply(
                     {QVariant::fromValue(QList<int>{}), QVariant::fromValue(QList<int>{})});
             }},
        },
        {
            {"Version", "u", constantValue(3u)},
            {"TextDirection", "s", constantValue(QStringLiteral("ltr"))},
            {"Status", "s", constantValue(QStringLiteral("normal"))},
            {"IconThemePath", "as", constantValue(QStringList{})},
        },
        {
            {"ItemsPropertiesUpdated", {{"updatedProps", "a(ia{sv})"}, {"removedProps", "a(ias)"}}},
            {"LayoutUpdated", {{"revision", "u"}, {"parent", "i"}}},
            {"ItemActivationRequested", {{"id", "i"}, {"timestamp", "u"}}},
        },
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

QDBusMessage DBusMenuObject::getProperty(const QDBusMessage& call) const {
    const QVariantList args = call.arguments();
    const int id = args[0].toInt();
    if (!known(id))
        return noSuchItem(call);
    const QVariant value = itemProperties(id).value(args[1].toString());
    if (!value.isValid())
        return call.createErrorReply(QDBusError::InvalidArgs, "No such property");
    return call.createReply(QVariant::fromValue(QDBusVariant(value)));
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
    return connection.send(m_interfaces.answer(message));
}

QString DBusMenuObject::introspect(const QString&) const {
    return m_interfaces.introspection();
}

} // namespace horavell
