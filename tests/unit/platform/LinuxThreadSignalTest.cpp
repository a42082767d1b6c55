#include "platform/linux/LinuxThreadSignal.h"

#include "tests/support/ThreadSignalCases.h"

#include <poll.h>

#include <gtest/gtest.h>

namespace horavell {
namespace {

TEST(LinuxThreadSignalTest, TheDescriptorIsReadableFromARaiseUntilTheNextClear) {
    LinuxThreadSignal signal;
    test::expectThreadSignalStates(signal, [](WaitHandle handle) {
        pollfd watched{static_cast<int>(handle), POLLIN, 0};
        return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
    });
}

} // namespace
} // namespace horavell
