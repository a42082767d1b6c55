// Which Qt platform the program runs on in each kind of session, and what the tray click does.
#include "platform/linux/SessionPlatform.h"

#include <gtest/gtest.h>

namespace horavell {
namespace {

TEST(SessionPlatformTest, EachSessionGetsItsPlatform) {
    struct Case {
        const char* session;
        SessionFacts facts;
        const char* platform;
        bool fails;
    };
    const Case cases[] = {
        {"X11", {false, true, false, false}, "xcb", false},
        {"Wayland with XWayland", {false, true, true, true}, "xcb", false},
        {"Wayland alone", {false, false, true, true}, "wayland", false},
        {"Wayland alone without the plugin", {false, false, true, false}, "", true},
        {"the user's choice", {true, true, true, false}, "", false},
        {"the user's choice without the plugin", {true, false, true, false}, "", false},
        {"no display at all", {false, false, false, false}, "", false},
    };
    for (const Case& c : cases) {
        const PlatformChoice choice = choosePlatform(c.facts);
        EXPECT_EQ(choice.platform, c.platform) << c.session;
        EXPECT_EQ(!choice.error.empty(), c.fails) << c.session;
    }
    EXPECT_NE(choosePlatform({false, false, true, false}).error.find("qt6-wayland"),
              std::string::npos);
}

TEST(SessionPlatformTest, PrimaryClickBringsTheWindowBackWhereTheOwnMenuWouldNotWork) {
    struct Case {
        const char* platform;
        const char* currentDesktop;
        bool bringsBack;
    };
    const Case cases[] = {
        {"wayland", "sway", true},
        {"wayland", "", true},
        {"xcb", "GNOME", true},
        {"xcb", "ubuntu:GNOME", true},
        {"xcb", "GNOME:GNOME-Classic", true},
        {"xcb", "GNOME-Classic", false},
        {"xcb", "XFCE", false},
        {"xcb", "sway", false},
        {"xcb", "KDE", false},
        {"xcb", "", false},
        {"xcb", "gnome", false},
        {"xcb", "X-GNOME:", false},
        {"xcb", ":GNOME", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(primaryClickBringsWindowBack(c.platform, c.currentDesktop), c.bringsBack)
            << c.platform << " in " << c.currentDesktop;
}

} // namespace
} // namespace horavell
