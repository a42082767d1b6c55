#pragma once

#include <functional>
#include <vector>

#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace horavell {

// One method of an object the program exports: its interface, its name, the signature its
// arguments must have, and what answers a call whose arguments have it. Whatever the call
// carries is checked against the signature before `answer` reads it, so `answer` may take the
// arguments as that signature says.
struct DBusMethod {
    QString interface;
    QString name;
    QString signature;
    std::function<QDBusMessage(const QDBusMessage& call)> answer;
};

// The answer to a call on an object with `methods`: the method's own where the call names one of
// them (by interface and name, or by name alone when the call gives no interface) and its
// arguments have the method's signature; else the D-Bus error UnknownMethod or InvalidArgs.
QDBusMessage dbusAnswer(const QDBusMessage& call, const std::vector<DBusMethod>& methods);

// The answers every object gives alike: a property's value (an error for a property it has not),
// and the InvalidArgs error for an argument out of its range.
QDBusMessage propertyReply(const QDBusMessage& call, const QVariant& value);
QDBusMessage outOfRange(const QDBusMessage& call, const QString& what);

// The answer to Introspect: the object's interfaces, then the standard ones every object has.
QDBusMessage introspection(const QDBusMessage& call, const QString& interfaces);

} // namespace horavell
