#pragma once

#include <string>
#include <string_view>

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

// Whether a tray host's primary click (Activate) brings the window back instead of opening the
// program's own menu at the icon; the host draws the program's menu on the other clicks. So it
// is on Qt's Wayland platform (qtPlatform "wayland"), where the program cannot place its menu
// at the icon, and in GNOME (GNOME among the colon-separated names of XDG_CURRENT_DESKTOP, given
// as currentDesktop), whose compositor gives the menu of an X11 client there no keyboard focus
// and no grab: it would neither close on Escape nor on a click beside it.
bool primaryClickBringsWindowBack(std::string_view qtPlatform, std::string_view currentDesktop);

} // namespace horavell
