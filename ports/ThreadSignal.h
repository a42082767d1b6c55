#pragma once

#include "ports/WaitHandle.h"

namespace horavell {

// A handle that a thread of the program's own makes ready for the window thread, whose loop
// waits on it (see WaitHandle): on Linux an eventfd, on Windows a manual-reset event.
class ThreadSignal {
public:
    virtual ~ThreadSignal() = default;

    // The handle, ready from a raise until the next clear; the same for the signal's whole life.
    // 0 when the system gave none: then nothing can wait on it, and raise and clear do nothing.
    virtual WaitHandle handle() const = 0;
    // Makes the handle ready. Any thread may call it, any number of times.
    virtual void raise() = 0;
    // Makes the handle not ready. The waiting thread calls it before it looks for what the raises
    // announced, so that a raise after that look wakes it again.
    virtual void clear() = 0;
};

} // namespace horavell
