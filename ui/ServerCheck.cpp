#include "ui/ServerCheck.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/Sntp.h"
#include "toolkit/HandleWait.h"
#include "ui/TimeChecksText.h"

#include <cmath>

namespace horavell {
namespace {

NtpTimestamp nonceOf(const std::array<std::uint8_t, 8>& bytes) {
    const auto word = [&bytes](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
    };
    return {word(0), word(4)};
}

std::string why(const SntpAnswer& answer) {
    switch (answer.fault) {
    case SntpFault::None:
        break;
    case SntpFault::TooShort:
    case SntpFault::NotAServer:
    case SntpFault::NoTime:
        return "sent no answer that a time server would send";
    case SntpFault::WrongOrigin:
        return "answered another request";
    case SntpFault::KissOfDeath:
        return "refuses to serve this computer now (" + answer.kissCode + ")";
    case SntpFault::BadStratum:
    case SntpFault::Unsynchronised:
        return "is not synchronised itself";
    }
    return {};
}

} // namespace

ServerCheck::ServerCheck(Component& owner, ClockPort& clock, TimeServerPort& servers)
    : m_clock(clock), m_servers(servers), m_wait(new HandleWait(&owner)) {
    m_wait->OnDone = [this](HandleWait&, bool ready) { answered(ready); };
}

ServerCheck::~ServerCheck() = default;

void ServerCheck::start(const std::string& server,
                        std::function<void(const ServerCheckEnd&)> onEnd) {
    stop();
    m_server = server;
    m_nonce = m_servers.randomBytes();
    m_exchange = m_servers.ask(server, sntpRequest(nonceOf(m_nonce)));
    m_onEnd = std::move(onEnd);
    m_startTick = m_clock.GetTickCount();
    waitAgain();
}

void ServerCheck::stop() {
    m_wait->stop();
    m_exchange.reset();
}

bool ServerCheck::running() const {
    return m_exchange != nullptr;
}

void ServerCheck::waitAgain() {
    const std::uint32_t waited = m_clock.GetTickCount() - m_startTick;
    if (waited >= ServerCheckTimeoutMs)
        return end({std::nullopt, "The time server " + m_server + " did not answer within " +
                                      std::to_string(ServerCheckTimeoutMs / 1000) + " seconds"});
    m_wait->start(m_exchange->handle(), ServerCheckTimeoutMs - waited);
}

void ServerCheck::answered(bool ready) {
    std::optional<TimeServerReply> reply;
    try {
        if (ready)
            reply = m_exchange->reply();
    } catch (const Error& failure) {
        return end({std::nullopt, failure.what()});
    }
    if (!reply)
        return waitAgain();
    const SntpAnswer answer =
        readSntpAnswer(reply->datagram, nonceOf(m_nonce), reply->sentUnixMs, reply->receivedUnixMs);
    if (answer.fault != SntpFault::None)
        return end({std::nullopt, "The time server " + m_server + " " + why(answer)});
    // The PC's local time at the answer's arrival: its UTC reading moved by the zone's offset
    // of the moment, which the two readings give to the minute (every zone is whole minutes
    // ahead of UTC or behind it).
    const std::int64_t utcMs = msSinceUnixEpoch(m_clock.GetSystemTime().utc);
    const std::int64_t localMs = checkMsOf(m_clock.GetLocalTime());
    const std::int64_t toLocalMs = std::llround((localMs - utcMs) / 60'000.0) * 60'000;
    const std::int64_t pcMs = std::llround(reply->receivedUnixMs) + toLocalMs;
    end({ServerReading{pcMs, pcMs + std::llround(answer.offsetMs), answer.uncertaintyMs}, {}});
}

void ServerCheck::end(ServerCheckEnd result) {
    const auto onEnd = std::move(m_onEnd);
    stop();
    if (onEnd)
        onEnd(result);
}

} // namespace horavell
