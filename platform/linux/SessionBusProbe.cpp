#include "platform/linux/SessionBusProbe.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace horavell {

SessionBusProbe::SessionBusProbe(Backend& backend, std::function<void(Answer)> onDone)
    : m_backend(backend), m_onDone(std::move(onDone)),
      m_deadline(std::chrono::steady_clock::now() + Patience) {
    // sd-bus gives the ping longer than the probe's patience: an answer that never came is the
    // probe's to tell, and an error reply means the bus refused it or ended the connection.
    constexpr auto pingTime = Patience + std::chrono::seconds(5);
    sd_bus_message* ping = nullptr;
    const bool sent = m_bus.openSession() >= 0 &&
                      m_bus.newCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.Peer", "Ping", &ping) >= 0 &&
                      m_bus.send(ping, pingTime, [this](sd_bus_message* reply) {
                          m_answer = sd_bus_message_is_method_error(reply, nullptr)
                                         ? Answer::Refused
                                         : Answer::Answered;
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
    // sd-bus ends a connection whose authentication takes too long with ETIMEDOUT: the bus took
    // the connection and said nothing.
    if (const int result = m_bus.process(); result < 0) {
        finish(result == -ETIMEDOUT ? Answer::Silent : Answer::Refused);
        return;
    }
    if (m_answer)
        finish(*m_answer);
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
