#pragma once

#include "ports/ClockPort.h"
#include "ports/TimeServerPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace horavell {

class Component;
class HandleWait;

// A time check made by a time server: the PC clock's local time when the answer came, the
// server's time then (half the round trip added), and how far the server's time may be off.
// The clock itself is never set from it.
struct ServerReading {
    std::int64_t pcMs = 0;   // the PC clock's local time, ms since 30 December 1899
    std::int64_t trueMs = 0; // the server's time at that moment, as local time on the same scale
    double uncertaintyMs = 0.0;
};

// The longest the program waits for a time server, looking its name up included.
inline constexpr unsigned ServerCheckTimeoutMs = 5000;

// How a check with a time server ended: with a reading, or with the program's message saying
// why not (the server did not answer, or its answer cannot be used).
struct ServerCheckEnd {
    std::optional<ServerReading> reading;
    std::string failure;
};

// One exchange with a time server, waited for by the window's loop so that the window goes on
// meanwhile. The answer is checked as an NTP client must check it.
class ServerCheck {
public:
    // The wait belongs to `owner` (the dialog), and goes with it.
    ServerCheck(Component& owner, ClockPort& clock, TimeServerPort& servers);
    ~ServerCheck();

    // Asks `server`; onEnd runs once, from the event in which the check ended, with its reading
    // or the reason it has none. A check under way is given up first. A name that names no
    // server, or no socket to be had, raises Error at once.
    void start(const std::string& server, std::function<void(const ServerCheckEnd&)> onEnd);
    // Gives up the check under way, if any.
    void stop();
    bool running() const;

private:
    void waitAgain();
    void answered(bool ready);
    void end(ServerCheckEnd result);

    ClockPort& m_clock;
    TimeServerPort& m_servers;
    HandleWait* m_wait;
    std::string m_server;
    std::array<std::uint8_t, 8> m_nonce{};
    std::unique_ptr<TimeServerExchange> m_exchange;
    std::uint32_t m_startTick = 0;
    std::function<void(const ServerCheckEnd&)> m_onEnd;
};

} // namespace horavell
