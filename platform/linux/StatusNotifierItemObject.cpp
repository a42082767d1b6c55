#include "platform/linux/StatusNotifierItemObject.h"

#include "platform/linux/StatusNotifierMarshalling.h"

#include <QDBusObjectPath>
#include <QImage>
#include <QtEndian>

namespace horavell {
namespace {

constexpr char ItemPath[] = "/StatusNotifierItem";
constexpr char ItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char MenuPath[] = "/MenuBar";
constexpr char PropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char IntrospectableInterface[] = "org.freedesktop.DBus.Introspectable";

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

bool onSomeScreen(int coordinate) {
    return coordinate >= -StatusNotifierItemObject::ScreenPointLimit &&
           coordinate <= StatusNotifierItemObject::ScreenPointLimit;
}

} // namespace

StatusNotifierItemObject::StatusNotifierItemObject(QDBusConnection bus, Handlers handlers)
    : m_bus(std::move(bus)), m_handlers(std::move(handlers)) {
    registerStatusNotifierTypes();
    m_methods = {
        {IntrospectableInterface, "Introspect", "",
         [this](const QDBusMessage& call) { return introspection(call, introspect(ItemPath)); }},
        {PropertiesInterface, "Get", "ss",
         [this](const QDBusMessage& call) {
             return propertyReply(call, properties().value(call.arguments()[1].toString()));
         }},
        {PropertiesInterface, "GetAll", "s",
         [this](const QDBusMessage& call) { return call.createReply(properties()); }},
        {ItemInterface, "Activate", "ii",
         [this](const QDBusMessage& call) { return pointed(call, m_handlers.activate); }},
        {ItemInterface, "ContextMenu", "ii",
         [this](const QDBusMessage& call) { return pointed(call, m_handlers.contextMenu); }},
        {ItemInterface, "SecondaryActivate", "ii",
         [this](const QDBusMessage& call) { return pointed(call, m_handlers.secondaryActivate); }},
        {ItemInterface, "Scroll", "is",
         [](const QDBusMessage& call) { return call.createReply(); }},
    };
}

QDBusMessage StatusNotifierItemObject::pointed(const QDBusMessage& call,
                                               const std::function<void(ScreenPoint)>& handler) {
    const QVariantList args = call.arguments();
    const ScreenPoint at{args[0].toInt(), args[1].toInt()};
    if (!onSomeScreen(at.x) || !onSomeScreen(at.y))
        return outOfRange(call, QStringLiteral("The screen point"));
    if (handler)
        handler(at);
    return call.createReply();
}

void StatusNotifierItemObject::setIcon(const QIcon& icon) {
    m_icon = icon;
    emitSignal("NewIcon");
}

void StatusNotifierItemObject::setToolTip(const QString& text) {
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    emitSignal("NewToolTip");
    emitSignal("NewTitle");
}

void StatusNotifierItemObject::emitSignal(const char* name) {
    if (m_bus.isConnected())
        m_bus.send(QDBusMessage::createSignal(ItemPath, ItemInterface, name));
}

QVariantMap StatusNotifierItemObject::properties() const {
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

bool StatusNotifierItemObject::handleMessage(const QDBusMessage& message,
                                             const QDBusConnection& connection) {
    return connection.send(dbusAnswer(message, m_methods));
}

QString StatusNotifierItemObject::introspect(const QString&) const {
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
