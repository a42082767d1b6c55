#include "platform/linux/WatcherSignals.h"

namespace horavell {

namespace {
constexpr char WatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char WatcherPath[] = "/StatusNotifierWatcher";
} // namespace

WatcherSignals::WatcherSignals(QDBusConnection bus, Handlers handlers)
    : m_bus(std::move(bus)), m_handlers(std::move(handlers)) {
    hooks([this](const char* signal, const char* slot) {
        m_bus.connect(WatcherService, WatcherPath, WatcherService, signal, this, slot);
    });
}

WatcherSignals::~WatcherSignals() {
    // Taken back at once: Qt's bus would otherwise keep its records of them until it goes, after
    // the program's end.
    hooks([this](const char* signal, const char* slot) {
        m_bus.disconnect(WatcherService, WatcherPath, WatcherService, signal, this, slot);
    });
}

template <class Hook>
void WatcherSignals::hooks(Hook hook) {
    // The sender is matched by the name, so that a watcher that starts afresh is heard as well.
    hook("StatusNotifierHostRegistered", SLOT(hostsChanged()));
    hook("StatusNotifierHostUnregistered", SLOT(hostsChanged()));
    hook("StatusNotifierItemRegistered", SLOT(itemRegistered(QString)));
    hook("StatusNotifierItemUnregistered", SLOT(itemUnregistered(QString)));
}

void WatcherSignals::hostsChanged() {
    m_handlers.hostsChanged();
}

void WatcherSignals::itemRegistered(const QString& item) {
    m_handlers.itemRegistered(item);
}

void WatcherSignals::itemUnregistered(const QString& item) {
    m_handlers.itemUnregistered(item);
}

} // namespace horavell
