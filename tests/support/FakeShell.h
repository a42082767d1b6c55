#pragma once

#include "ports/OsVersionPort.h"
#include "ports/ShellNotifyPort.h"

#include <cstdint>
#include <string>
#include <vector>

namespace horavell::test {

// A notification area in memory: it records every request and keeps the one icon a window may
// show, as the shell does (an add while that icon is shown fails, as do a modify or delete
// without it). `refuseAdds` makes the next so many adds fail as a shell without resources would.
class FakeShell : public ShellNotifyPort {
public:
    struct Request {
        ShellMessage message;
        std::uint32_t flags;
        std::string tip;
        std::uintptr_t icon;
        std::uintptr_t window;
        std::uint32_t callbackMessage;
        std::uint32_t size;
        bool succeeded;
    };

    std::vector<Request> requests;
    int refuseAdds = 0;
    // The desktop has a notification area; without one every add is refused.
    bool notificationArea = true;
    // The menu the component gave last, and how often it gave one.
    std::vector<ShellMenuItem> menu;
    int menusGiven = 0;
    // Where the notification area says the action took place.
    std::optional<ScreenPoint> point;

    bool notifyIcon(ShellMessage message, const NotifyIconData& data) override;
    bool hasNotificationArea() const override { return notificationArea; }
    void setMenu(const NotifyIconData&, const std::vector<ShellMenuItem>& items) override {
        menu = items;
        ++menusGiven;
    }
    std::optional<ScreenPoint> actionPoint() const override { return point; }

    // The icon is in the notification area.
    bool iconShown() const { return m_shown; }
    // The notification area starts afresh, without the icon, and says so.
    void restart();
    // The notification area goes away with the icon, and says so.
    void vanish();
    // The messages of the requests so far, in order, and forgets them (the icon stays).
    std::vector<ShellMessage> takeMessages();

private:
    bool m_shown = false;
};

// The operating system's version; the notification area exists from 4 on.
class FakeOsVersion : public OsVersionPort {
public:
    explicit FakeOsVersion(unsigned version = 5) : major(version) {}
    unsigned major;
    unsigned majorVersion() override { return major; }
};

} // namespace horavell::test
