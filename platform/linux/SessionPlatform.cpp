/*
 * Two decisions that rest only on the arguments passed in: neither reads the environment itself,
 * so equal arguments give equal results.
 */
#include "platform/linux/SessionPlatform.h"

namespace horavell {

PlatformChoice choosePlatform(const SessionFacts& session) {
    if (session.platformChosen)
        return {};
    // Tested before wayland because a session with XWayland sets both, and xcb has to win there.
    if (session.x11)
        return {"xcb", {}};
    if (!session.wayland)
        return {};
    if (!session.waylandPlugin)
        return {{},
                "Horavell: this Wayland desktop has no X server (XWayland), and Qt's Wayland "
                "platform is not installed. Install the package qt6-wayland, or start Horavell "
                "in a session with XWayland."};
    return {"wayland", {}};
}

bool primaryClickBringsWindowBack(std::string_view qtPlatform, std::string_view currentDesktop) {
    if (qtPlatform == "wayland")
        return true;
    while (!currentDesktop.empty()) {
        const std::size_t end = currentDesktop.find(':');
        if (currentDesktop.substr(0, end) == "GNOME")
            return true;
        // At the last name find gives npos, and npos + 1 wraps to 0: nothing would be removed and
        // the loop would never end. "ubuntu:GNOME" loses 7 characters, then matches.
        currentDesktop.remove_prefix(end == std::string_view::npos ? currentDesktop.size()
                                                                   : end + 1);
    }
    return false;
}

} // namespace horavell
