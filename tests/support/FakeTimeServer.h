#pragma once

#include "ports/TimeServerPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace horavell::test {

// Time servers as a test scripts them: every exchange asked for is kept, with the request sent;
// its handle (a number of its own) becomes ready when the test says so through the headless
// backend (makeReady), and its reply() then gives what the test put in `reply`, or raises
// `failure`.
class FakeTimeServer : public TimeServerPort {
public:
    struct Exchange {
        std::string server;
        std::vector<std::uint8_t> request;
        WaitHandle handle = 0;
        std::optional<TimeServerReply> reply; // given once by reply(), then taken
        std::string failure;                  // raised as Error by reply() when not empty
        bool dropped = false;                 // the program no longer waits for it
    };

    std::vector<std::string> servers; // the configured ones
    std::array<std::uint8_t, 8> nonce{1, 2, 3, 4, 5, 6, 7, 8};
    std::string askFailure;          // raised as Error by ask() when not empty
    std::vector<Exchange> exchanges; // in the order asked

    // The handle of the exchange asked for `index`-th (from 0), known before it is asked.
    static WaitHandle handleOf(std::size_t index) { return static_cast<WaitHandle>(1000 + index); }

    std::vector<std::string> configuredServers() override { return servers; }
    std::unique_ptr<TimeServerExchange> ask(const std::string& server,
                                            std::span<const std::uint8_t> request) override;
    std::array<std::uint8_t, 8> randomBytes() override { return nonce; }

    // A good server's answer to `request` (stratum 2): its clock `aheadMs` ahead of the PC's
    // (UTC `pcUnixMs` as the request left), `roundTripMs` on the way, half each way.
    static TimeServerReply answer(const std::vector<std::uint8_t>& request, double pcUnixMs,
                                  double aheadMs, double roundTripMs);
    // The datagram of a good server (stratum 2) answering `request` (48 bytes at least), whose
    // clock read `receivedUnixMs` as it came and `sentUnixMs` as the answer left (ms since 1970).
    static std::vector<std::uint8_t> serverDatagram(std::span<const std::uint8_t> request,
                                                    double receivedUnixMs, double sentUnixMs);
};

} // namespace horavell::test
