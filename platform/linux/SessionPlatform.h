#pragma once

#include <string>

namespace horavell {

// What the program finds of the desktop session it was started in.
struct SessionFacts {
    bool platformChosen = false; // QT_QPA_PLATFORM is set: the user picked Qt's platform
    bool x11 = false;            // DISPLAY is set: an X server, or XWayland beside Wayland
    bool wayland = false;        // WAYLAND_DISPLAY is set
    bool waylandPlugin = false;  // Qt's Wayland platform plugin is installed
};

// The Qt platform the program runs on, or why it cannot start.
struct PlatformChoice {
    std::string platform; // Qt's platform name to ask for; empty leaves Qt its own choice
    std::string error;    // non-empty: the program cannot run in this session, and says this
};

// An X server, XWayland included, gets the X11 platform: there the program's own tray menu opens
// at the icon and its windows stand where they are placed, which a Wayland compositor does not
// let a client choose. A Wayland session without XWayland gets the Wayland platform, which needs
// its plugin. A platform the user chose is kept.
PlatformChoice choosePlatform(const SessionFacts& session);

} // namespace horavell
