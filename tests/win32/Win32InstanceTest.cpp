// The Windows port of one copy per settings file: the named mutex and the call to the running
// copy's hidden window.
#include "platform/win32/Win32Instance.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace horavell {
namespace {

// Dispatches this thread's messages until `done` or a few seconds have passed.
template <class Done>
bool pumpUntil(Done done) {
    for (int round = 0; round < 250 && !done(); ++round) {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        Sleep(20);
    }
    return done();
}

TEST(Win32InstanceTest, ASecondClaimOnTheFileCallsTheFirstUpAndIsRefused) {
    const std::string settings = "C:\\Tools\\Horavell-instance-test.ini";
    int shown = 0;
    {
        Win32Instance first;
        ASSERT_TRUE(first.claim(settings, [&] { ++shown; }));
        Win32Instance second;
        EXPECT_FALSE(second.claim("c:\\TOOLS\\horavell-INSTANCE-test.ini", [] {
            ADD_FAILURE() << "the refused copy was called";
        })) << "paths match without regard to case";
        EXPECT_TRUE(pumpUntil([&] { return shown == 1; }));
        Win32Instance elsewhere;
        EXPECT_TRUE(elsewhere.claim("C:\\Other\\Horavell.ini", [] {}));
    }
    // Gone with the copy that held it.
    Win32Instance later;
    EXPECT_TRUE(later.claim(settings, [] {}));
    EXPECT_NE(Win32Instance::nameFor(settings), Win32Instance::nameFor("C:\\Other\\Horavell.ini"));
    EXPECT_EQ(Win32Instance::nameFor(settings).find('\\'), std::string::npos);
}

} // namespace
} // namespace horavell
