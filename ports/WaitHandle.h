#pragma once

#include <cstdint>

namespace horavell {

// Something the system can report ready, for the program's loop to wait on instead of asking
// again and again: on Linux a file descriptor, ready when it can be read without blocking; on
// Windows a waitable object's HANDLE (an event, for instance), ready once it is signalled. The
// port that hands one out owns it and keeps it open while anything may wait on it.
using WaitHandle = std::intptr_t;

// What the program's loop waits on before it asks a request of the system for news again: the
// handle that is ready when there may be news, and the longest wait, in milliseconds, before it
// must be asked all the same (a time the request keeps of its own: its timeout, a retry).
struct Wake {
    WaitHandle handle = 0;
    unsigned timeoutMs = 0;
};

} // namespace horavell
