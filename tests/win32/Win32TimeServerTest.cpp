// The Windows time-server port against a server of the test's own on the loopback, under Wine.
#include "platform/win32/Win32TimeServer.h"

#include "core/Errors.h"
#include "core/Sntp.h"
#include "tests/support/FakeTimeServer.h"

#include <cstring>
#include <string>
#include <winsock2.h>

#include <gtest/gtest.h>
#include <windows.h>

// After winsock2.h, which must come before windows.h.
#include "tests/win32/UnderWine.h"

namespace horavell {
namespace {

// A server on 127.0.0.1 that answers one request, with the time it was received and sent as
// `stampSeconds` since 1900; a silent one answers nothing.
class LoopbackServer {
public:
    explicit LoopbackServer(bool answers) : m_answers(answers) {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = CreateThread(nullptr, 0, &LoopbackServer::serve, this, 0, nullptr);
    }
    ~LoopbackServer() {
        closesocket(m_socket);
        WaitForSingleObject(m_thread, 5000);
        CloseHandle(m_thread);
        WSACleanup();
    }
    std::string name() const { return "127.0.0.1:" + std::to_string(m_port); }

    static constexpr std::uint32_t stampSeconds = 4'006'821'600; // 21 December 2026, 06:00 UTC

private:
    static DWORD WINAPI serve(void* self) {
        auto& server = *static_cast<LoopbackServer*>(self);
        char packet[48];
        sockaddr_in from{};
        int length = sizeof from;
        if (recvfrom(server.m_socket, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from),
                     &length) != sizeof packet ||
            !server.m_answers)
            return 0;
        const double stampUnixMs = (stampSeconds - 2'208'988'800.0) * 1000.0;
        const std::vector<std::uint8_t> answer = test::FakeTimeServer::serverDatagram(
            std::span(reinterpret_cast<const std::uint8_t*>(packet), sizeof packet), stampUnixMs,
            stampUnixMs);
        sendto(server.m_socket, reinterpret_cast<const char*>(answer.data()),
               static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr*>(&from), length);
        return 0;
    }

    bool m_answers;
    SOCKET m_socket = INVALID_SOCKET;
    int m_port = 0;
    HANDLE m_thread = nullptr;
};

// The exchange driven as the program's loop drives it, for at most `timeoutMs`.
std::optional<TimeServerReply> exchange(TimeServerExchange& exchange, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (WaitForSingleObject(reinterpret_cast<HANDLE>(exchange.handle()), 10) == WAIT_OBJECT_0)
            if (auto reply = exchange.reply())
                return reply;
    }
    return std::nullopt;
}

const NtpTimestamp nonce{0x0bad'cafe, 0x1234'5678};

TEST(Win32TimeServerTest, AServersAnswerComesWithTheTimesAroundIt) {
    LoopbackServer server(true);
    Win32TimeServer port;
    const auto pending = port.ask(server.name(), sntpRequest(nonce));
    const std::optional<TimeServerReply> reply = exchange(*pending, 5000);
    ASSERT_TRUE(reply);
    EXPECT_LE(reply->sentUnixMs, reply->receivedUnixMs);
    const SntpAnswer answer =
        readSntpAnswer(reply->datagram, nonce, reply->sentUnixMs, reply->receivedUnixMs);
    ASSERT_EQ(answer.fault, SntpFault::None);
    const double serverUnixMs = (LoopbackServer::stampSeconds - 2'208'988'800.0) * 1000.0;
    EXPECT_NEAR(reply->sentUnixMs + answer.offsetMs, serverUnixMs, 100.0);
}

TEST(Win32TimeServerTest, ASilentServerLeavesTheExchangeWaiting) {
    LoopbackServer server(false);
    Win32TimeServer port;
    const auto pending = port.ask(server.name(), sntpRequest(nonce));
    EXPECT_FALSE(exchange(*pending, 300));
}

TEST(Win32TimeServerTest, APortWithoutAServerIsAClearFailure) {
    // Windows fails the next recv with WSAECONNRESET once the server's machine answered that
    // nobody listens; Wine's UDP sockets never hear of it, so there the check finds no answer.
    if (test::underWine())
        GTEST_SKIP() << "Wine reports no refusal on a UDP socket";
    std::string name;
    {
        LoopbackServer gone(false);
        name = gone.name();
    }
    Win32TimeServer port;
    const auto pending = port.ask(name, sntpRequest(nonce));
    try {
        exchange(*pending, 2000);
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to reach the time server " + name + ": ", 0),
                  0u)
            << e.what();
    }
}

TEST(Win32TimeServerTest, TheWindowsTimeServicesServerList) {
    using Servers = std::vector<std::string>;
    EXPECT_EQ(w32timeServers("time.windows.com,0x9"), Servers{"time.windows.com"});
    EXPECT_EQ(w32timeServers(" a.example,0x8  b.example 192.0.2.1,0x1 ,0x2"),
              (Servers{"a.example", "b.example", "192.0.2.1"}));
    EXPECT_EQ(w32timeServers("a.example\tb.example,0x1\r\n"), (Servers{"a.example", "b.example"}));
    EXPECT_TRUE(w32timeServers("").empty());
    EXPECT_TRUE(w32timeServers(" \t").empty());
}

TEST(Win32TimeServerTest, NoncesDiffer) {
    Win32TimeServer port;
    EXPECT_NE(port.randomBytes(), port.randomBytes());
}

} // namespace
} // namespace horavell
