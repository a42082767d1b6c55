#include "tests/support/FakeTimeServer.h"

#include "core/Errors.h"

#include <cmath>
#include <utility>

namespace horavell::test {
namespace {

class ScriptedExchange final : public TimeServerExchange {
public:
    ScriptedExchange(FakeTimeServer& owner, std::size_t index) : m_owner(owner), m_index(index) {}
    ~ScriptedExchange() override { entry().dropped = true; }

    WaitHandle handle() const override { return m_owner.exchanges[m_index].handle; }
    std::optional<TimeServerReply> reply() override {
        FakeTimeServer::Exchange& exchange = entry();
        if (!exchange.failure.empty())
            throw Error(exchange.failure);
        return std::exchange(exchange.reply, std::nullopt);
    }

private:
    FakeTimeServer::Exchange& entry() { return m_owner.exchanges[m_index]; }

    FakeTimeServer& m_owner;
    std::size_t m_index;
};

void put(std::vector<std::uint8_t>& packet, std::size_t at, double unixMs) {
    const double seconds = unixMs / 1000.0 + 2'208'988'800.0;
    const double whole = std::floor(seconds);
    const auto high = static_cast<std::uint32_t>(whole);
    const auto low = static_cast<std::uint32_t>((seconds - whole) * 4294967296.0);
    for (std::size_t i = 0; i < 4; ++i) {
        packet[at + i] = static_cast<std::uint8_t>(high >> (24 - 8 * i));
        packet[at + 4 + i] = static_cast<std::uint8_t>(low >> (24 - 8 * i));
    }
}

} // namespace

std::unique_ptr<TimeServerExchange> FakeTimeServer::ask(const std::string& server,
                                                        std::span<const std::uint8_t> request) {
    if (!askFailure.empty())
        throw Error(askFailure);
    exchanges.push_back({server,
                         {request.begin(), request.end()},
                         handleOf(exchanges.size()),
                         std::nullopt,
                         {},
                         false});
    return std::make_unique<ScriptedExchange>(*this, exchanges.size() - 1);
}

std::vector<std::uint8_t> FakeTimeServer::serverDatagram(std::span<const std::uint8_t> request,
                                                         double receivedUnixMs, double sentUnixMs) {
    std::vector<std::uint8_t> packet(48);
    packet[0] = 4 << 3 | 4; // leap indicator 0, version 4, mode 4 (server)
    packet[1] = 2;
    std::copy(request.begin() + 40, request.begin() + 48, packet.begin() + 24);
    put(packet, 32, receivedUnixMs);
    put(packet, 40, sentUnixMs);
    return packet;
}

TimeServerReply FakeTimeServer::answer(const std::vector<std::uint8_t>& request, double pcUnixMs,
                                       double aheadMs, double roundTripMs) {
    const double atServer = pcUnixMs + roundTripMs / 2 + aheadMs;
    return {serverDatagram(request, atServer, atServer), pcUnixMs, pcUnixMs + roundTripMs};
}

} // namespace horavell::test
