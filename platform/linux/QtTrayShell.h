#pragma once

#include "ports/ShellNotifyPort.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <QObject>
#include <QSystemTrayIcon>

class QDBusServiceWatcher;

namespace horavell {

class QtBackend;

// The notification area of a Linux desktop through Qt's system-tray icon, which speaks
// StatusNotifierItem over D-Bus where a host is registered and XEmbed (freedesktop.org's system
// tray protocol) otherwise. One QSystemTrayIcon stands for each (window, identifier) of the
// records: an add shows it, a modify changes the members its flags name, a delete hides and
// destroys it. The icon handle is one of the toolkit's icons (QtBackend::icon).
//
// Mouse actions come back as the record's callback message to its window, wParam the
// identifier and lParam the Windows mouse message: 514 for a left release, 515 for a left
// double click, 517 for a right release, 520 for a middle release. Under XEmbed the icon's own
// window reports presses and releases; under StatusNotifierItem the host reports activations
// only, and the host's request for a context menu counts as the right release. The program's
// menu is popped up by the program in answer, never handed to the host.
//
// An add fails (false) while no notification area exists. The icon is still kept on show: Qt
// docks a shown icon into an XEmbed tray as soon as one appears, and again after the tray
// restarts; a StatusNotifierWatcher that appears or restarts on the session bus gets every
// shown icon again.
class QtTrayShell : public QObject, public ShellNotifyPort {
public:
    // The backend must outlive the port.
    explicit QtTrayShell(QtBackend& backend);
    ~QtTrayShell() override;

    bool notifyIcon(ShellMessage message, const NotifyIconData& data) override;

    // The icon in the notification area that stands for a record; nullptr when none was added.
    QSystemTrayIcon* trayIcon(std::uintptr_t window, std::uint32_t id) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        NotifyIconData data;
        std::unique_ptr<QSystemTrayIcon> icon;
    };
    using EntryKey = std::pair<std::uintptr_t, std::uint32_t>;

    void apply(Entry& entry, std::uint32_t flags);
    void post(const Entry& entry, std::intptr_t mouseMessage);
    void reshowAll();
    bool xembedInUse() const;

    QtBackend& m_backend;
    std::map<EntryKey, Entry> m_entries;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

// The mouse message that an activation reported by a StatusNotifierItem host stands for.
std::optional<std::intptr_t> activationMessage(QSystemTrayIcon::ActivationReason reason);
// The mouse message of a press, release or double click on an XEmbed tray icon's window;
// presses give none, since Windows reports releases.
std::optional<std::intptr_t> mouseMessage(int eventType, int button);

} // namespace horavell
