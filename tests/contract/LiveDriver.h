#pragma once

#include "tests/contract/Driver.h"

#include <chrono>
#include <deque>
#include <functional>

namespace horavell::contract {

// The steps of a backend on a real window system: a timer of the backend's own takes them one
// at a time, so each runs dispatched in the loop's turn, also in the system's own modal waits.
// A derived driver says what each of the user's actions does natively.
class LiveDriver : public Driver {
public:
    void elapse(unsigned ms) override;
    void waitFor(std::function<bool()> condition) override { attempt(std::move(condition)); }
    void call(std::function<void()> step) override;

protected:
    // Starts taking the steps; the backend must outlive the driver's destructor.
    void start();
    void stop();
    // A step that may have to wait: it is tried again on the next turn while it returns false.
    void attempt(std::function<bool()> step);

private:
    void takeStep();

    std::deque<std::function<bool()>> m_steps;
    TimerId m_timer = 0;
};

} // namespace horavell::contract
