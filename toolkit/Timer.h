#pragma once

#include "toolkit/Component.h"
#include "toolkit/Events.h"

#include <cstdint>

namespace horavell {

// Runs OnTimer every Interval milliseconds while Enabled, through a system timer that it holds
// only while Enabled, Interval > 0 and OnTimer is assigned. Getting one that the system cannot
// give raises EOutOfResources "Not enough timers available"; the timer then stays Enabled,
// without ticks, until a later change of Enabled or Interval asks again.
class Timer : public Component {
public:
    explicit Timer(Component* owner);
    ~Timer() override;

    unsigned Interval() const { return m_interval; }
    void setInterval(unsigned intervalMs);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Assign OnTimer before enabling.
    NotifyEvent OnTimer;

    // A system timer is held: ticks arrive.
    bool running() const { return m_id != 0; }

private:
    void updateTimer();

    unsigned m_interval = 1000;
    bool m_enabled = true;
    std::uintptr_t m_id = 0;
};

} // namespace horavell
