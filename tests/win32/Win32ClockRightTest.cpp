#include "platform/win32/Win32ClockRight.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace horavell {
namespace {

TEST(Win32ClockRight, ATextThatIsNoSidIsRefused) {
    for (const char* text : {"", "Horavell", "S-1-5-21-x"}) {
        SCOPED_TRACE(text);
        const Win32ClockRight::Outcome outcome = Win32ClockRight::grant(text);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.error, static_cast<std::uint32_t>(ERROR_INVALID_SID));
        EXPECT_FALSE(Win32ClockRight::revoke(text).done);
    }
}

} // namespace
} // namespace horavell
