#pragma once

#include "ports/ThreadSignal.h"

namespace horavell {

// A thread signal on an eventfd: readable from a raise until the next clear.
class LinuxThreadSignal : public ThreadSignal {
public:
    LinuxThreadSignal();
    ~LinuxThreadSignal() override;
    LinuxThreadSignal(const LinuxThreadSignal&) = delete;
    LinuxThreadSignal& operator=(const LinuxThreadSignal&) = delete;

    WaitHandle handle() const override;
    void raise() override;
    void clear() override;

private:
    int m_fd;
};

} // namespace horavell
