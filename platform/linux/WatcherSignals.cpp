#include "platform/linux/WatcherSignals.h"

namespace horavell {

namespace {
constexpr char WatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char WatcherPath[] = "/StatusNotifierWatcher";
} // namespace

WatcherSignals::WatcherSignals(QDBusConnection bus, std::function<void()> onHostsChanged,
                               std::function<void(const QString&)> onItemUnregistered)
    : m_onHostsChanged(std::move(onHostsChanged)),
      m_onItemUnregistered(std::move(onItemUnregistered)) {
    // The sender is matched by the name, so that a watcher that starts afresh is heard as well.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(WatcherService, WatcherPath, WatcherService, signal, this,
                    SLOT(hostsChanged()));
    bus.connect(WatcherService, WatcherPath, WatcherService, "StatusNotifierItemUnregistered", this,
                SLOT(itemUnregistered(QString)));
}

void WatcherSignals::hostsChanged() {
    m_onHostsChanged();
}

void WatcherSignals::itemUnregistered(const QString& item) {
    m_onItemUnregistered(item);
}

} // namespace horavell
