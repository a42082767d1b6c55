#pragma once

#include "ports/ThreadSignal.h"

#include <condition_variable>
#include <mutex>

namespace horavell::test {

// A thread signal for the headless backend, whose loop waits on no system handle: a test waits
// for the raise with waitRaised, then hands the handle to the backend's makeReady.
class FakeThreadSignal : public ThreadSignal {
public:
    static constexpr WaitHandle Handle = 9001;

    WaitHandle handle() const override { return Handle; }
    void raise() override {
        const std::lock_guard lock(m_mutex);
        m_raised = true;
        m_changed.notify_all();
    }
    void clear() override {
        const std::lock_guard lock(m_mutex);
        m_raised = false;
    }
    // Returns once the signal is raised.
    void waitRaised() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

} // namespace horavell::test
