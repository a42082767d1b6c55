#pragma once

#include "ports/WaitHandle.h"
#include "toolkit/Component.h"

#include <cstdint>
#include <functional>

namespace horavell {

// Waits for a system handle to be ready, or for a timeout, without holding up the window: the
// loop runs OnDone once, as an event, when either comes. One wait at a time.
class HandleWait : public Component {
public:
    explicit HandleWait(Component* owner);
    ~HandleWait() override;

    // Waits for `handle`, at most `timeoutMs` milliseconds; a wait under way is given up first.
    // Raises EOutOfResources "Not enough timers available" when the system gives no wait.
    void start(WaitHandle handle, unsigned timeoutMs);
    // Gives up the wait under way, if any: OnDone does not run for it.
    void stop();
    bool waiting() const { return m_id != 0; }

    // Runs once for each wait that started: ready is true when the handle became ready, false
    // when the timeout passed first. Assign it before starting.
    std::function<void(HandleWait& sender, bool ready)> OnDone;

private:
    std::uintptr_t m_id = 0;
};

} // namespace horavell
