#include "ui/ServerCheck.h"

#include "core/Errors.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeTimeServer.h"
#include "tests/unit/ui/DialogFixture.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace horavell::test {
namespace {

constexpr std::int64_t Day = 86'400'000;
constexpr std::int64_t UnixEpoch = 25'569 * Day; // 1 January 1970 on the check scale
constexpr std::int64_t Hour = 3'600'000;

class ServerCheckTest : public DialogTest {
protected:
    ServerCheckTest() {
        clock.setUtc({2026, 12, 1, 21, 6, 0, 0, 0});
        clock.localOffsetMs = Hour;
        backend.onClockAdvance = [this](std::uint32_t ms) { clock.advance(ms); };
    }

    // The check started now; the steps queued before are taken, then the test goes on.
    void run() {
        bool done = false;
        backend.call([&] { done = true; });
        backend.processEventsUntil([&] { return done; });
    }
    void start(const std::string& server = "ntp.example.org") {
        check.start(server, [this](const ServerCheckEnd& end) {
            ++ends;
            reading = end.reading;
            failure = end.failure;
        });
    }
    double pcUnixMs() const { return static_cast<double>(clock.utcMs - UnixEpoch); }
    // The server's answer arrives: `aheadMs` ahead, after `roundTripMs`, spoilt as the test
    // says.
    void answers(double aheadMs, double roundTripMs,
                 std::function<void(std::vector<std::uint8_t>&)> spoil = {}) {
        backend.call([=, this] {
            FakeTimeServer::Exchange& exchange = servers.exchanges.back();
            exchange.reply =
                FakeTimeServer::answer(exchange.request, pcUnixMs(), aheadMs, roundTripMs);
            if (spoil)
                spoil(exchange.reply->datagram);
        });
        backend.makeReady(servers.exchanges.back().handle);
    }

    FakeClock clock;
    FakeTimeServer servers;
    ServerCheck check{*owner, clock, servers};
    std::optional<ServerReading> reading;
    std::string failure;
    int ends = 0;
};

TEST_F(ServerCheckTest, AGoodAnswerIsTheServersTimeAtThePcsReadingWithItsUncertainty) {
    start();
    ASSERT_EQ(servers.exchanges.size(), 1u);
    EXPECT_EQ(servers.exchanges[0].server, "ntp.example.org");
    EXPECT_EQ(servers.exchanges[0].request[0], 0x23); // a client's request ...
    EXPECT_EQ(std::vector<std::uint8_t>(servers.exchanges[0].request.begin() + 40,
                                        servers.exchanges[0].request.end()),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8})); // ... with the nonce
    answers(-1500.0, 40.0);
    run();
    ASSERT_TRUE(reading);
    EXPECT_EQ(ends, 1);
    const std::int64_t pcLocal = clock.utcMs + Hour + 40; // the answer came 40 ms after sending
    EXPECT_EQ(reading->pcMs, pcLocal);
    EXPECT_EQ(reading->trueMs, pcLocal - 1500);
    EXPECT_NEAR(reading->uncertaintyMs, 20.0, 1e-3); // NTP's fractions, to the microsecond
    EXPECT_FALSE(check.running());
    EXPECT_TRUE(servers.exchanges[0].dropped);
}

TEST_F(ServerCheckTest, AWakeWithoutNewsWaitsOnForTheRestOfTheTime) {
    start();
    backend.advance(3000);
    backend.makeReady(servers.exchanges[0].handle); // a datagram of someone else's, dropped
    backend.advance(1000);
    answers(100.0, 10.0);
    run();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->trueMs - reading->pcMs, 100);
}

struct FailureCase {
    std::string name;
    std::function<void()> server; // what the server does
    std::string message;
};

TEST_F(ServerCheckTest, ABadOrMissingAnswerEndsOnceWithAClearMessageAndNoReading) {
    // The server's answer, spoilt before the program reads it.
    const auto spoilt = [this](std::function<void(std::vector<std::uint8_t>&)> spoil) {
        return [this, spoil] { answers(0.0, 10.0, spoil); };
    };
    const FailureCase cases[] = {
        {"silent", [this] { backend.advance(5000); },
         "The time server ntp.example.org did not answer within 5 seconds"},
        {"kiss-o'-death", spoilt([](auto& datagram) {
             datagram[1] = 0;
             std::copy_n("RATE", 4, datagram.begin() + 12);
         }),
         "The time server ntp.example.org refuses to serve this computer now (RATE)"},
        {"wrong origin", spoilt([](auto& datagram) { datagram[31] ^= 1; }),
         "The time server ntp.example.org answered another request"},
        {"unsynchronised", spoilt([](auto& datagram) { datagram[0] |= 0xC0; }),
         "The time server ntp.example.org is not synchronised itself"},
        {"a client's packet", spoilt([](auto& datagram) { datagram[0] = 0x23; }),
         "The time server ntp.example.org sent no answer that a time server would send"},
        {"the network's own failure",
         [this] {
             backend.call([this] {
                 servers.exchanges.back().failure =
                     "Unable to reach the time server ntp.example.org: Network is unreachable";
             });
             backend.makeReady(servers.exchanges.back().handle);
         },
         "Unable to reach the time server ntp.example.org: Network is unreachable"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ends = 0;
        start();
        c.server();
        backend.advance(6000); // nothing more comes of it
        run();
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(reading);
        EXPECT_EQ(failure, c.message);
        EXPECT_FALSE(check.running());
    }
}

TEST_F(ServerCheckTest, ANameThatNamesNoServerFailsAtOnce) {
    servers.askFailure = "'ntp example' is not the name of a time server";
    EXPECT_THROW(start("ntp example"), Error);
    EXPECT_FALSE(check.running());
    EXPECT_EQ(ends, 0);
}

} // namespace
} // namespace horavell::test
