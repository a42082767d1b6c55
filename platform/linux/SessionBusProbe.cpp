#include "platform/linux/SessionBusProbe.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace horavell {

SessionBusProbe::SessionBusProbe(Backend& backend, std::function<void(Answer)> onDone)
    : m_backend(backend), m_onDone(std::move(onDone)),
      m_deadline(std::chrono::steady_clock::now() + Patience) {
    sd_bus_message* ping = nullptr;
    const bool sent = m_bus.openSession() >= 0 &&
                      m_bus.newCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.Peer", "Ping", &ping) >= 0 &&
                      m_bus.send(ping, Patience, [this](sd_bus_message* reply) {
                          m_answer = !sd_bus_message_is_method_error(reply, nullptr);
                      }) >= 0;
    // The answer comes as an event in either case, never from inside the constructor.
    m_backend.post([this, sent, alive = std::weak_ptr<int>(m_lifetime)] {
        if (alive.expired())
            return;
        if (sent)
            waitForTheBus();
        else
            finish(Answer::Refused);
    });
}

SessionBusProbe::~SessionBusProbe() {
    if (m_wait)
        m_backend.destroyWait(m_wait);
}

void SessionBusProbe::waitForTheBus() {
    const std::optional<Wake> wake = m_bus.wake();
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    if (!wake) {
        finish(Answer::Refused);
        return;
    }
    if (left.count() <= 0) {
        finish(Answer::Silent);
        return;
    }
    const auto timeoutMs = std::min<long long>(wake->timeoutMs, left.count());
    m_wait = m_backend.createWait(wake->handle, static_cast<unsigned>(timeoutMs), [this](bool) {
        m_wait = 0;
        step();
    });
    if (!m_wait)
        finish(Answer::Refused);
}

void SessionBusProbe::step() {
    if (m_bus.process() < 0) {
        finish(Answer::Refused);
        return;
    }
    if (m_answer)
        finish(*m_answer ? Answer::Answered : Answer::Refused);
    else
        waitForTheBus();
}

void SessionBusProbe::finish(Answer answer) {
    // The handler may destroy the probe: nothing of it is touched after the call.
    const std::function<void(Answer)> onDone = std::move(m_onDone);
    m_onDone = nullptr;
    if (onDone)
        onDone(answer);
}

} // namespace horavell
