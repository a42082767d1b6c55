#pragma once

#include "platform/linux/SystemBus.h"
#include "toolkit/Backend.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace horavell {

// Whether the session bus answers, found out without waiting on it. Qt's D-Bus makes the thread
// that asks for a connection wait until the bus has answered the connection's first messages,
// with no time limit: a bus that takes the connection and never answers (a stopped dbus-daemon, a
// hung one) would hold the window thread for good, and Qt's D-Bus thread with it, so that every
// later use of Qt's D-Bus would hang as well. So the program asks first, over sd-bus: the probe
// connects to the session bus (the one DBUS_SESSION_BUS_ADDRESS names, else
// $XDG_RUNTIME_DIR/bus), pings the bus itself and lets the loop wait on the connection's socket.
// onDone runs once, as an event, with what came of it; it may destroy the probe.
class SessionBusProbe {
public:
    enum class Answer {
        Answered, // the bus answered the ping within Patience
        Refused,  // there is no bus to connect to, or it ended the connection or refused the ping
        Silent,   // the bus gave no answer within Patience
    };
    // How long the bus may take to answer: a D-Bus call's usual time.
    static constexpr std::chrono::seconds Patience{25};

    SessionBusProbe(Backend& backend, std::function<void(Answer)> onDone);
    ~SessionBusProbe();
    SessionBusProbe(const SessionBusProbe&) = delete;
    SessionBusProbe& operator=(const SessionBusProbe&) = delete;

private:
    // Takes up what the bus brought, then waits again or ends.
    void step();
    void waitForTheBus();
    void finish(Answer answer);

    Backend& m_backend;
    std::function<void(Answer)> m_onDone;
    SystemBusConnection m_bus;
    std::chrono::steady_clock::time_point m_deadline;
    WaitId m_wait = 0;
    // What the bus's reply to the ping says, once it came.
    std::optional<Answer> m_answer;
    // Ends with the probe: a call it posted finds it gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

} // namespace horavell
