#include "platform/linux/DBusInterface.h"

#include <QDBusVariant>
#include <QVariantMap>

namespace horavell {
namespace {

QString signatureOf(const std::vector<DBusArgument>& args) {
    QString signature;
    for (const DBusArgument& arg : args)
        signature += QLatin1String(arg.type);
    return signature;
}

QString argumentsXml(const std::vector<DBusArgument>& args, const char* direction) {
    QString xml;
    for (const DBusArgument& arg : args) {
        xml += QStringLiteral("<arg name=\"%1\" type=\"%2\"").arg(arg.name, arg.type);
        if (direction)
            xml += QStringLiteral(" direction=\"%1\"").arg(direction);
        xml += QStringLiteral("/>");
    }
    return xml;
}

QString interfacesXml(const std::vector<DBusInterface>& interfaces) {
    QString xml;
    for (const DBusInterface& interface : interfaces) {
        xml += QStringLiteral("<interface name=\"%1\">\n").arg(interface.name);
        for (const DBusProperty& property : interface.properties)
            xml += QStringLiteral("<property name=\"%1\" type=\"%2\" access=\"read\"/>\n")
                       .arg(property.name, property.type);
        for (const DBusMethod& method : interface.methods)
            xml += QStringLiteral("<method name=\"%1\">%2%3</method>\n")
                       .arg(method.name, argumentsXml(method.in, "in"),
                            argumentsXml(method.out, "out"));
        for (const DBusSignal& signal : interface.emitted)
            xml += QStringLiteral("<signal name=\"%1\">%2</signal>\n")
                       .arg(signal.name, argumentsXml(signal.args, nullptr));
        xml += QStringLiteral("</interface>\n");
    }
    return xml;
}

QDBusMessage noSuchInterface(const QDBusMessage& call, const QString& name) {
    return call.createErrorReply(QDBusError::UnknownInterface,
                                 QStringLiteral("No interface %1").arg(name));
}

} // namespace

DBusObjectInterfaces::DBusObjectInterfaces(std::vector<DBusInterface> interfaces)
    : m_interfaces(std::move(interfaces)) {
    m_standard = {
        {"org.freedesktop.DBus.Properties",
         {{"Get",
           {{"interface_name", "s"}, {"property_name", "s"}},
           {{"value", "v"}},
           [this](const QDBusMessage& call) { return propertyValue(call); }},
          {"GetAll",
           {{"interface_name", "s"}},
           {{"values", "a{sv}"}},
           [this](const QDBusMessage& call) { return allProperties(call); }}},
         {},
         {}},
        {"org.freedesktop.DBus.Introspectable",
         {{"Introspect",
           {},
           {{"xml_data", "s"}},
           [this](const QDBusMessage& call) {
               return call.createReply(
                   QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object "
                                  "Introspection 1.0//EN\" \"http://www.freedesktop.org/"
                                  "standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
                   introspection() + interfacesXml(m_standard) + QStringLiteral("</node>\n"));
           }}},
         {},
         {}},
    };
}

QString DBusObjectInterfaces::introspection() const {
    return interfacesXml(m_interfaces);
}

QDBusMessage DBusObjectInterfaces::answer(const QDBusMessage& call) const {
    const QString interface = call.interface();
    for (const auto* interfaces : {&m_interfaces, &m_standard})
        for (const DBusInterface& candidate : *interfaces) {
            if (!interface.isEmpty() && interface != QLatin1String(candidate.name))
                continue;
            for (const DBusMethod& method : candidate.methods) {
                if (call.member() != QLatin1String(method.name))
                    continue;
                const QString signature = signatureOf(method.in);
                if (call.signature() != signature)
                    return call.createErrorReply(
                        QDBusError::InvalidArgs,
                        QStringLiteral("%1 takes (%2), not (%3)")
                            .arg(method.name, signature, call.signature()));
                return method.answer(call);
            }
        }
    return call.createErrorReply(
        QDBusError::UnknownMethod,
        QStringLiteral("No method %1 in %2").arg(call.member(), call.interface()));
}

const DBusInterface* DBusObjectInterfaces::named(const QString& name) const {
    for (const DBusInterface& interface : m_interfaces)
        if (name == QLatin1String(interface.name))
            return &interface;
    return nullptr;
}

// An empty interface name asks for a property of any of the object's interfaces.
QDBusMessage DBusObjectInterfaces::propertyValue(const QDBusMessage& call) const {
    const QString interface = call.arguments()[0].toString();
    const QString name = call.arguments()[1].toString();
    const DBusInterface* only = named(interface);
    if (!only && !interface.isEmpty())
        return noSuchInterface(call, interface);
    for (const DBusInterface& candidate : m_interfaces) {
        if (only && only != &candidate)
            continue;
        for (const DBusProperty& property : candidate.properties)
            if (name == QLatin1String(property.name))
                return call.createReply(QVariant::fromValue(QDBusVariant(property.value())));
    }
    return call.createErrorReply(QDBusError::InvalidArgs, "No such property");
}

QDBusMessage DBusObjectInterfaces::allProperties(const QDBusMessage& call) const {
    const QString interface = call.arguments()[0].toString();
    const DBusInterface* only = named(interface);
    if (!only && !interface.isEmpty())
        return noSuchInterface(call, interface);
    QVariantMap values;
    for (const DBusInterface& candidate : m_interfaces)
        if (!only || only == &candidate)
            for (const DBusProperty& property : candidate.properties)
                values.insert(QLatin1String(property.name), property.value());
    return call.createReply(values);
}

QDBusMessage outOfRange(const QDBusMessage& call, const QString& what) {
    return call.createErrorReply(QDBusError::InvalidArgs, what + QStringLiteral(" out of range"));
}

} // namespace horavell
