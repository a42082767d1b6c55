#include "platform/win32/Win32ThreadSignal.h"

#include "tests/support/ThreadSignalCases.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace horavell {
namespace {

TEST(Win32ThreadSignalTest, TheEventIsSignalledFromARaiseUntilTheNextClear) {
    Win32ThreadSignal signal;
    test::expectThreadSignalStates(signal, [](WaitHandle handle) {
        return WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0) == WAIT_OBJECT_0;
    });
}

} // namespace
} // namespace horavell
