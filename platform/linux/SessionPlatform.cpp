#include "platform/linux/SessionPlatform.h"

namespace horavell {

PlatformChoice choosePlatform(const SessionFacts& session) {
    if (session.platformChosen)
        return {};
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

} // namespace horavell
