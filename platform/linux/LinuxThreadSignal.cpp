#include "platform/linux/LinuxThreadSignal.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace horavell {

LinuxThreadSignal::LinuxThreadSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LinuxThreadSignal::~LinuxThreadSignal() {
    if (m_fd >= 0)
        ::close(m_fd);
}

WaitHandle LinuxThreadSignal::handle() const {
    return m_fd >= 0 ? m_fd : 0;
}

// The counter only ever grows by one, so it cannot reach its limit: the write does not fail.
void LinuxThreadSignal::raise() {
    if (m_fd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

// A read takes the whole count at once; on a counter at 0 it fails at once, as nothing was raised.
void LinuxThreadSignal::clear() {
    if (m_fd < 0)
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_fd, &count, sizeof count);
}

} // namespace horavell
