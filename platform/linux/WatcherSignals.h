#pragma once

#include <functional>
#include <utility>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace horavell {

// The StatusNotifierWatcher's signals, for the tray shell: Qt's D-Bus hands a bus signal to a slot
// only. A host that registers or leaves calls onHostsChanged; an item the watcher lets go (its
// connection left, or the watcher dropped it) calls onItemUnregistered with the watcher's name for
// it.
class WatcherSignals : public QObject {
    Q_OBJECT

public:
    WatcherSignals(QDBusConnection bus, std::function<void()> onHostsChanged,
                   std::function<void(const QString&)> onItemUnregistered);

private slots:
    void hostsChanged();
    void itemUnregistered(const QString& item);

private:
    std::function<void()> m_onHostsChanged;
    std::function<void(const QString&)> m_onItemUnregistered;
};

} // namespace horavell
