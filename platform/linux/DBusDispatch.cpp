#include "platform/linux/DBusDispatch.h"

#include <QDBusVariant>

namespace horavell {

QDBusMessage dbusAnswer(const QDBusMessage& call, const std::vector<DBusMethod>& methods) {
    const QString interface = call.interface();
    for (const DBusMethod& method : methods) {
        if (method.name != call.member() || (!interface.isEmpty() && method.interface != interface))
            continue;
        if (call.signature() != method.signature)
            return call.createErrorReply(QDBusError::InvalidArgs,
                                         QStringLiteral("%1 takes (%2), not (%3)")
                                             .arg(method.name, method.signature, call.signature()));
        return method.answer(call);
    }
    return call.createErrorReply(
        QDBusError::UnknownMethod,
        QStringLiteral("No method %1 in %2").arg(call.member(), call.interface()));
}

QDBusMessage propertyReply(const QDBusMessage& call, const QVariant& value) {
    if (!value.isValid())
        return call.createErrorReply(QDBusError::InvalidArgs, "No such property");
    return call.createReply(QVariant::fromValue(QDBusVariant(value)));
}

QDBusMessage outOfRange(const QDBusMessage& call, const QString& what) {
    return call.createErrorReply(QDBusError::InvalidArgs, what + QStringLiteral(" out of range"));
}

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

} // namespace horavell
