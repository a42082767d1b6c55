// Which Qt platform the program runs on in each kind of session.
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

} // namespace
} // namespace horavell
