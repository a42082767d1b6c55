#pragma once

#include "ports/WaitHandle.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace horavell {

// What came back from a time server: the datagram as it arrived, and the PC clock's readings
// around the exchange, in ms since 1 January 1970, 00:00 UTC, with their fraction (the system's
// own precision, a microsecond or better on Linux): as the request left and as the answer
// arrived.
struct TimeServerReply {
    std::vector<std::uint8_t> datagram;
    double sentUnixMs = 0.0;
    double receivedUnixMs = 0.0;
};

// One request under way to a time server: looking the name up, then waiting for the answer.
// It never blocks; the program's loop waits on handle() and then asks reply().
class TimeServerExchange {
public:
    virtual ~TimeServerExchange() = default;

    // Ready when there may be news: the name was looked up, or a datagram came. It may be
    // another handle after each reply().
    virtual WaitHandle handle() const = 0;

    // The server's answer once it has come, else nothing yet. Takes what has arrived without
    // waiting: sends the request once the name is known, and drops datagrams from other
    // addresses. Raises Error with the reason when the exchange cannot go on: the name is
    // unknown, no network reaches the server, the server's machine refused the port.
    virtual std::optional<TimeServerReply> reply() = 0;
};

// The steps every system's exchange takes, in turn: the name looked up, the request sent once,
// then the answer taken when it has come. A system's exchange says how it does each.
class LookupThenAnswer : public TimeServerExchange {
public:
    std::optional<TimeServerReply> reply() final {
        if (sent())
            return received();
        if (!lookedUp())
            return std::nullopt;
        send();
        return std::nullopt;
    }

protected:
    virtual bool lookedUp() const = 0; // the lookup of the name is over
    virtual bool sent() const = 0;     // the request went out
    // Sends the request to the address looked up; raises Error when that cannot be done.
    virtual void send() = 0;
    // What has arrived, without waiting; raises Error when the network says why none will.
    virtual std::optional<TimeServerReply> received() = 0;
};

// The network as the time checks use it: UDP to port 123 of a time server, and the servers the
// system itself is set up to use. Nothing here sets the clock.
class TimeServerPort {
public:
    virtual ~TimeServerPort() = default;

    // The time servers the system is configured with, in the order it would try them: the
    // Windows Time service's on Windows; on Linux systemd-timesyncd's, chrony's or ntpd's. Empty
    // when none is configured.
    virtual std::vector<std::string> configuredServers() = 0;

    // Starts the exchange of `request` with `server`: a host name or address, with ":port" to
    // reach another port than 123 (an IPv6 address then in brackets). Raises Error when the
    // name is not one at all or the system gives no socket.
    virtual std::unique_ptr<TimeServerExchange> ask(const std::string& server,
                                                    std::span<const std::uint8_t> request) = 0;

    // Eight bytes that nobody else can guess, for the request's nonce.
    virtual std::array<std::uint8_t, 8> randomBytes() = 0;
};

} // namespace horavell
