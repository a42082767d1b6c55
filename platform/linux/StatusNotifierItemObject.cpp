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
    : m_bus(std::move(bus)), m_handlers(std::move(handlers)), m_interfaces({itemInterface()}) {
    registerStatusNotifierTypes();
}

DBusInterface StatusNotifierItemObject::itemInterface() {
    const auto pointing = [this](std::function<void(ScreenPoint)> Handlers::*handler) {
        return [this, handler](const QDBusMessage& call) {
            return pointed(call, m_handlers.*handler);
        };
    };
    const std::vector<DBusArgument> point{{"x", "i"}, {"y", "i"}};
    const auto noPictures = constantValue(QVariant::fromValue(ItemImages{}));
    return {
        ItemInterface,
        {
            {"ContextMenu", point, {}, pointing(&Handlers::contextMenu)},
            {"Activate", point, {}, pointing(&Handlers::activate)},
            {"SecondaryActivate", point, {}, pointing(&Handlers::secondaryActivate)},
            {"Scroll",
             {{"delta", "i"}, {"orientation", "s"}},
             {},
             [](const QDBusMessage& call) { return call.createReply(); }},
        },
        {
            {"Category", "s", constantValue(QStringLiteral("ApplicationStatus"))},
            {"Id", "s", constantValue(QStringLiteral("horavell"))},
            {"Title", "s", [this] { return QVariant(m_toolTip); }},
            {"Status", "s", constantValue(QStringLiteral("Active"))},
            {"WindowId", "i", constantValue(0)},
            {"IconName", "s", constantValue(QString())},
            {"IconPixmap", "a(iiay)", [this] { return QVariant::fromValue(iconImages(m_icon)); }},
            {"IconThemePath", "s", constantValue(QString())},
            {"OverlayIconName", "s", constantValue(QString())},
            {"OverlayIconPixmap", "a(iiay)", noPictures},
            {"AttentionIconName", "s", constantValue(QString())},
            {"AttentionIconPixmap", "a(iiay)", noPictures},
            {"AttentionMovieName", "s", constantValue(QString())},
            {"ToolTip", "(sa(iiay)ss)",
             [this] {
                 return QVariant::fromValue(ItemToolTip{QString(), {}, m_toolTip, QString()});
             }},
            // The host calls ContextMenu for the program's own menu, or draws the one of Menu.
            {"ItemIsMenu", "b", constantValue(false)},
            {"Menu", "o", constantValue(QVariant::fromValue(QDBusObjectPath(MenuPath)))},
        },
        {
            {"NewTitle", {}},
            {"NewIcon", {}},
            {"NewAttentionIcon", {}},
            {"NewOverlayIcon", {}},
            {"NewToolTip", {}},
            {"NewStatus", {{"status", "s"}}},
        },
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

bool StatusNotifierItemObject::handleMessage(const QDBusMessage& message,
                                             const QDBusConnection& connection) {
    return connection.send(m_interfaces.answer(message));
}

QString StatusNotifierItemObject::introspect(const QString&) const {
    return m_interfaces.introspection();
}

} // namespace horavell
