#pragma once

#include <functional>
#include <vector>

#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace horavell {

// The D-Bus interfaces of an object the program exports, each as one table from which the
// object's introspection, its dispatch and its properties all follow.

// An argument of a method or a signal: its name and its D-Bus type.
struct DBusArgument {
    const char* name;
    const char* type;
};

// A method: the arguments it takes and gives, and what answers a call. A call reaches `answer`
// only when its arguments have the types of `in`, so `answer` may take them as they say.
struct DBusMethod {
    const char* name;
    std::vector<DBusArgument> in;
    std::vector<DBusArgument> out;
    std::function<QDBusMessage(const QDBusMessage& call)> answer;
};

// A property, read only: its D-Bus type and its value now.
struct DBusProperty {
    const char* name;
    const char* type;
    std::function<QVariant()> value;
};

struct DBusSignal {
    const char* name;
    std::vector<DBusArgument> args;
};

struct DBusInterface {
    const char* name;
    std::vector<DBusMethod> methods;
    std::vector<DBusProperty> properties;
    std::vector<DBusSignal> emitted;
};

// An object's interfaces, and with them the standard ones every object has
// (org.freedesktop.DBus.Introspectable, org.freedesktop.DBus.Properties).
class DBusObjectInterfaces {
public:
    explicit DBusObjectInterfaces(std::vector<DBusInterface> interfaces);

    // The answer to a call: the method's own where the call names one (by interface and name, or
    // by name alone when it gives no interface) and its arguments have the method's types; else
    // the D-Bus error UnknownMethod or InvalidArgs. A property's Get names its interface.
    QDBusMessage answer(const QDBusMessage& call) const;
    // The object's own interfaces as introspection data (the <interface> elements).
    QString introspection() const;

    DBusObjectInterfaces(const DBusObjectInterfaces&) = delete;
    DBusObjectInterfaces& operator=(const DBusObjectInterfaces&) = delete;

private:
    QDBusMessage propertyValue(const QDBusMessage& call) const;
    QDBusMessage allProperties(const QDBusMessage& call) const;
    const DBusInterface* named(const QString& name) const;

    std::vector<DBusInterface> m_interfaces;
    std::vector<DBusInterface> m_standard;
};

// A property whose value never changes.
inline std::function<QVariant()> constantValue(QVariant value) {
    return [value] { return value; };
}

// The InvalidArgs error for an argument out of its range.
QDBusMessage outOfRange(const QDBusMessage& call, const QString& what);

} // namespace horavell
