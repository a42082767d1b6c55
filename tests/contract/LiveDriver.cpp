#include "tests/contract/LiveDriver.h"

#include <optional>

namespace horavell::contract {

void LiveDriver::start() {
    m_timer = backend().createTimer(5, [this] { takeStep(); });
}

void LiveDriver::stop() {
    backend().destroyTimer(m_timer);
}

void LiveDriver::elapse(unsigned ms) {
    using Clock = std::chrono::steady_clock;
    attempt([ms, started = std::optional<Clock::time_point>()]() mutable {
        if (!started)
            started = Clock::now();
        return Clock::now() - *started >= std::chrono::milliseconds(ms);
    });
}

void LiveDriver::call(std::function<void()> step) {
    attempt([step = std::move(step)] {
        step();
        return true;
    });
}

void LiveDriver::attempt(std::function<bool()> step) {
    m_steps.push_back(std::move(step));
}

void LiveDriver::takeStep() {
    if (m_steps.empty())
        return;
    // The step may run a loop of its own (a modal form), in which the next steps are taken.
    std::function<bool()> step = std::move(m_steps.front());
    m_steps.pop_front();
    if (!step())
        m_steps.push_front(std::move(step));
}

} // namespace horavell::contract
