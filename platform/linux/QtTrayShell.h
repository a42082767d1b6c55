#pragma once

#include "ports/ShellNotifyPort.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

class QDBusServiceWatcher;

namespace horavell {

class SessionBusProbe;
class WatcherSignals;
class XEmbedTrayWatch;
class QtBackend;
class StatusNotifierItem;

// The notification area of a Linux desktop. Where a StatusNotifierItem host is registered on the
// session bus (KDE Plasma, Xfce's panel, LXQt, waybar, GNOME with its AppIndicator extension),
// each (window, identifier) of the records is an item of our own (StatusNotifierItem), whose
// menu the host can draw from the menu the tray component gives (setMenu); otherwise it is a
// QSystemTrayIcon docked through XEmbed (freedesktop.org's system tray protocol). An add shows
// the icon, a modify changes the members its flags name, a delete takes it away. The icon handle
// is one of the toolkit's icons (QtBackend::icon).
//
// Mouse actions come back as the record's callback message to its window, wParam the
// identifier and lParam the Windows mouse message: 514 for a left release, 515 for a left
// double click, 517 for a right release, 520 for a middle release. Under XEmbed the icon's own
// window reports them. A host reports requests instead: ContextMenu(x, y) and Activate(x, y)
// (the primary click) both come as the right release, with (x, y) as the action's point, so that
// either opens the program's own menu there; SecondaryActivate is the middle release. A choice
// in the host's drawing of the menu comes as ShellMenuCommand with the item's index. Where the
// program's own menu cannot work at the icon (primaryClickBringsWindowBack: Qt's Wayland
// platform, GNOME), Activate comes as the choice of the menu's first item.
//
// Neither host nor tray: hasNotificationArea() is false and an add fails. An XEmbed icon is kept
// on show and Qt docks it into a tray that appears; an item registers again with a watcher that
// starts afresh, with one that drops it, and with one that has not announced it two seconds after
// the item asked and does not list it either (at most three times running). Nothing is looked at
// on a timer: the watcher's name and signals tell of hosts and items, and the X server of XEmbed
// trays (XEmbedTrayWatch), one of which counts only while it owns the screen's selection; off X11
// there is no XEmbed tray, and the host is the notification area (see README.md). A notification
// area that appears while no icon is shown calls onRestarted. A notification area that is gone for
// five seconds running while icons are shown has vanished: the icons are dropped and onVanished
// says so.
//
// Nothing waits on the session bus: the shell probes it first (SessionBusProbe). Until the probe
// ends there is no notification area, nor while a bus that takes the connection and never answers
// stays silent, since Qt's tray would ask that bus and wait for good. An item that cannot join the
// bus counts as its host gone; one that found the bus silent has the bus probed again.
class QtTrayShell : public QObject, public ShellNotifyPort {
public:
    // The backend must outlive the port.
    explicit QtTrayShell(QtBackend& backend);
    ~QtTrayShell() override;

    bool notifyIcon(ShellMessage message, const NotifyIconData& data) override;
    bool hasNotificationArea() const override;
    void setMenu(const NotifyIconData& data, const std::vector<ShellMenuItem>& items) override;
    std::optional<ScreenPoint> actionPoint() const override { return m_actionPoint; }

    // The XEmbed icon that stands for a record; nullptr when none is shown that way.
    QSystemTrayIcon* trayIcon(std::uintptr_t window, std::uint32_t id) const;
    // A StatusNotifierItem host is registered on the session bus.
    bool hostRegistered() const { return m_hostRegistered; }
    // The shell has found out whether the session bus answers.
    bool sessionBusProbed() const { return !m_probe; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        NotifyIconData data;
        std::unique_ptr<QSystemTrayIcon> icon;
        std::unique_ptr<StatusNotifierItem> item;
        // The item's registrations since the watcher last announced or listed it.
        int unlistedRegistrations = 0;
    };
    using EntryKey = std::pair<std::uintptr_t, std::uint32_t>;

    void showOnAvailableRoad(const EntryKey& key, Entry& entry);
    void apply(Entry& entry, std::uint32_t flags);
    void post(const Entry& entry, std::intptr_t mouseMessage, std::optional<ScreenPoint> at);
    // Finds out whether the session bus answers, then takes it up.
    void probeSessionBus();
    // Takes up Qt's session bus and the watcher's name and signals on it.
    void joinSessionBus();
    void askWhetherHostRegistered();
    // The item of the entry has asked the watcher to take it: the shell waits for the watcher to
    // announce it.
    void awaitListing(const EntryKey& key);
    // The watcher announced an item (by its name for it).
    void takeUpListed(const QString& item);
    // No announcement came in time: reads the watcher's list once, and an item missing from it
    // registers again.
    void registerItemsMissingFromWatcher();
    // Takes up a notification area that came or went.
    void followNotificationArea();
    // The notification area has been gone for five seconds with icons shown.
    void dropVanishedIcons();
    // Qt's tray may be asked: the session bus answered the probe or refused it.
    bool qtTrayUsable() const;
    bool xembedTrayRunning() const;

    QtBackend& m_backend;
    std::map<EntryKey, Entry> m_entries;
    std::map<EntryKey, std::vector<ShellMenuItem>> m_menus;
    // Asks whether the session bus answers, until it has.
    std::unique_ptr<SessionBusProbe> m_probe;
    // The session bus took the connection and gave no answer at the last probe: Qt's D-Bus, and
    // its tray with it, would wait on it for good.
    bool m_sessionBusSilent = false;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    std::unique_ptr<WatcherSignals> m_watcherSignals;
    bool m_watcherRunning = false;
    bool m_hostRegistered = false;
    std::optional<ScreenPoint> m_actionPoint;
    // Single shot, from an item's registration until the watcher announces every item: its end
    // has the watcher's list read.
    QTimer m_listingPatience;
    // Single shot, from the notification area's going while icons are shown until it comes back:
    // its end has the icons vanish.
    QTimer m_vanishing;
    std::unique_ptr<XEmbedTrayWatch> m_xembedWatch;
    // There was a notification area at the last news.
    bool m_hadArea = false;
};

// The mouse message of a press, release or double click on an XEmbed tray icon's window;
// presses give none, since Windows reports releases.
std::optional<std::intptr_t> mouseMessage(int eventType, int button);

} // namespace horavell
