#pragma once

#include <functional>
#include <utility>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace horavell {

// The StatusNotifierWatcher's signals, for the tray shell: Qt's D-Bus hands a bus signal to a slot
// only. A host that registers or leaves calls hostsChanged; an item the watcher takes calls
// itemRegistered, and one it lets go (its connection left, or the watcher dropped it)
// itemUnregistered, each with the watcher's name for the item.
class WatcherSignals : public QObject {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void()> hostsChanged;
        std::function<void(const QString& item)> itemRegistered;
        std::function<void(const QString& item)> itemUnregistered;
    };

    WatcherSignals(QDBusConnection bus, Handlers handlers);
    ~WatcherSignals() override;

private slots:
    void hostsChanged();
    void itemRegistered(const QString& item);
    void itemUnregistered(const QString& item);

private:
    // Connects (or disconnects) the slots to the watcher's signals.
    template <class Hook>
    void hooks(Hook hook);

    QDBusConnection m_bus;
    Handlers m_handlers;
};

} // namespace horavell
