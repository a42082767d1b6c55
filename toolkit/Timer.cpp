/*
 * Stores a changed Interval or Enabled first, then lets updateTimer give back the held system
 * timer and ask the backend for another; setting an unchanged value does nothing.
 */
#include "toolkit/Timer.h"

#include "core/Errors.h"
#include "toolkit/Application.h"

namespace horavell {

Timer::Timer(Component* owner) : Component(owner) {}

Timer::~Timer() {
    if (m_id)
        application().backend().destroyTimer(m_id);
}

void Timer::setInterval(unsigned intervalMs) {
    if (intervalMs == m_interval)
        return;
    m_interval = intervalMs;
    updateTimer();
}

void Timer::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateTimer();
}

void Timer::updateTimer() {
    Backend& backend = application().backend();
    if (m_id) {
        backend.destroyTimer(m_id);
        m_id = 0;
    }
    if (m_interval == 0 || !m_enabled || !OnTimer)
        return;
    m_id = backend.createTimer(m_interval, [this] {
        // Checked again at each tick, because clearing OnTimer does not pass through updateTimer.
        if (OnTimer)
            OnTimer(*this);
    });
    if (!m_id)
        throw EOutOfResources("Not enough timers available");
}

} // namespace horavell
