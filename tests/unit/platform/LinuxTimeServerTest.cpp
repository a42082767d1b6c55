// The Linux time-server port against a server of the test's own on the loopback; the
// configuration files from a folder of the test's own.
#include "platform/linux/LinuxTimeServer.h"

#include "core/Errors.h"
#include "core/Sntp.h"
#include "tests/support/FakeTimeServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace horavell {
namespace {

double realtimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// A time server on 127.0.0.1 whose clock is `aheadMs` ahead of this machine's; a silent one
// takes the requests and answers none.
class LoopbackServer {
public:
    LoopbackServer(double aheadMs, bool silent) : m_aheadMs(aheadMs), m_silent(silent) {
        m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        m_stop = true;
        shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        close(m_socket);
    }
    std::string name() const { return "127.0.0.1:" + std::to_string(m_port); }
    int requests() const { return m_requests; }

private:
    void serve() {
        while (!m_stop) {
            pollfd ready{m_socket, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            std::uint8_t packet[48];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            if (recvfrom(m_socket, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from),
                         &length) != sizeof packet)
                continue;
            ++m_requests;
            if (m_silent)
                continue;
            const double received = realtimeMs() + m_aheadMs;
            const std::vector<std::uint8_t> answer =
                test::FakeTimeServer::serverDatagram(packet, received, realtimeMs() + m_aheadMs);
            sendto(m_socket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                   length);
        }
    }

    double m_aheadMs;
    bool m_silent;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_requests = 0;
    std::thread m_thread;
};

// The exchange driven as the program's loop drives it: wait on its handle, then ask for news,
// until the answer comes or `timeoutMs` passed.
std::optional<TimeServerReply> exchange(TimeServerExchange& exchange, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        pollfd ready{static_cast<int>(exchange.handle()), POLLIN, 0};
        if (poll(&ready, 1, 10) > 0)
            if (auto reply = exchange.reply())
                return reply;
    }
    return std::nullopt;
}

const NtpTimestamp nonce{0x0bad'cafe, 0x1234'5678};

TEST(LinuxTimeServerTest, AServersAnswerComesWithTheTimesAroundIt) {
    LoopbackServer server(2500.0, false);
    LinuxTimeServer port;
    const SntpPacket request = sntpRequest(nonce);
    const auto pending = port.ask(server.name(), request);
    const std::optional<TimeServerReply> reply = exchange(*pending, 5000);
    ASSERT_TRUE(reply);
    EXPECT_LE(reply->sentUnixMs, reply->receivedUnixMs);
    const SntpAnswer answer =
        readSntpAnswer(reply->datagram, nonce, reply->sentUnixMs, reply->receivedUnixMs);
    ASSERT_EQ(answer.fault, SntpFault::None);
    EXPECT_NEAR(answer.offsetMs, 2500.0, 50.0);
    EXPECT_LT(answer.roundTripMs, 100.0);
}

TEST(LinuxTimeServerTest, ASilentServerLeavesTheExchangeWaitingWithoutBlocking) {
    LoopbackServer server(0.0, true);
    LinuxTimeServer port;
    const auto pending = port.ask(server.name(), sntpRequest(nonce));
    EXPECT_FALSE(exchange(*pending, 300));
    EXPECT_EQ(server.requests(), 1);
}

TEST(LinuxTimeServerTest, APortWithoutAServerIsAClearFailure) {
    int port = 0;
    {
        LoopbackServer gone(0.0, true);
        port = std::stoi(gone.name().substr(gone.name().find(':') + 1));
    }
    LinuxTimeServer ports;
    const std::string name = "127.0.0.1:" + std::to_string(port);
    const auto pending = ports.ask(name, sntpRequest(nonce));
    try {
        exchange(*pending, 2000);
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to reach the time server " + name + ": Connection refused");
    }
}

TEST(LinuxTimeServerTest, TheServersTheNtpClientsAreConfiguredWith) {
    // A folder of this run's own: a fixed name may be another user's, left by an earlier run.
    std::string pattern = std::filesystem::path(testing::TempDir()) / "time-server-config-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    const auto write = [&root](const std::string& file, const std::string& text) {
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    LinuxTimeServer port(root.string());
    EXPECT_TRUE(port.configuredServers().empty());
    write("etc/systemd/timesyncd.conf", "[Time]\nNTP=a.example b.example\nFallbackNTP=c.example\n");
    write("etc/systemd/timesyncd.conf.d/50-site.conf", "[Time]\nNTP=site.example\n");
    write("etc/chrony/chrony.conf", "pool b.example iburst\nserver d.example\n");
    write("etc/ntp.conf", "server 127.127.1.0\nserver e.example iburst # backup\n");
    EXPECT_EQ(port.configuredServers(),
              (std::vector<std::string>{"site.example", "c.example", "b.example", "d.example",
                                        "e.example"}));
    std::filesystem::remove_all(root);
}

TEST(LinuxTimeServerTest, NoncesDiffer) {
    LinuxTimeServer port;
    EXPECT_NE(port.randomBytes(), port.randomBytes());
}

} // namespace
} // namespace horavell
