#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace horavell {

// One exchange of the Simple Network Time Protocol in client mode: the request the program
// sends to a time server and what it makes of the answer. The program never sets the clock from
// an answer; it only notes the server's time as a time check.

// NTP's timestamp: whole seconds since 1 January 1900, 00:00 UTC, modulo 2^32 (the count wraps on
// 7 February 2036 and every 136 years after), and the fraction of a second in units of 2^-32 s.
struct NtpTimestamp {
    std::uint32_t seconds = 0;
    std::uint32_t fraction = 0;

    friend bool operator==(const NtpTimestamp&, const NtpTimestamp&) = default;
};

inline constexpr std::size_t SntpPacketSize = 48; // a header without extension fields
using SntpPacket = std::array<std::uint8_t, SntpPacketSize>;

// A request of version 4, mode 3 (client), every field zero but the transmit timestamp, which is
// `nonce`. A server copies it into the origin timestamp of its answer, so an unpredictable nonce
// lets the answer to this request be told from a stray or forged one; the client keeps its own
// reading of the send time beside it.
SntpPacket sntpRequest(NtpTimestamp nonce);

// The moment an NTP timestamp names, in ms since 1 January 1970, 00:00 UTC, taking the 136-year
// era of the timestamp that lies nearest to `nearUnixMs` (the PC's own reading of the time).
double unixMsFromNtp(NtpTimestamp t, double nearUnixMs);

// Why an answer cannot be used, in the order they are checked.
enum class SntpFault {
    None,
    TooShort,       // fewer than 48 bytes
    NotAServer,     // mode is not 4 (server), or the version is not 1 to 4
    WrongOrigin,    // the origin timestamp is not the request's nonce
    KissOfDeath,    // stratum 0: the server refuses (its four-letter code is kept)
    BadStratum,     // stratum above 15
    Unsynchronised, // leap indicator 3: the server's own clock is not synchronised
    NoTime,         // a zero receive or transmit timestamp
};

struct SntpAnswer {
    SntpFault fault = SntpFault::None;
    std::string kissCode; // with KissOfDeath: the reference id's four letters, e.g. "RATE"
    int stratum = 0;
    // How far the server's clock was ahead of the PC's (negative: behind), in ms: the mean of the
    // two one-way differences, ((T2 - T1) + (T3 - T4)) / 2.
    double offsetMs = 0.0;
    // The time the request and the answer spent between the two machines, in ms:
    // (T4 - T1) - (T3 - T2), never below 0.
    double roundTripMs = 0.0;
    // How far the server's time at the PC's reading may be from true time, in ms: half the
    // round trip (the answer's path may be all one way) plus the server's own distance from its
    // reference clock (half its root delay plus its root dispersion).
    double uncertaintyMs = 0.0;
};

// Reads a server's answer to the request made with `nonce`. `sentUnixMs` (T1) and
// `receivedUnixMs` (T4) are the PC clock's readings, in ms since 1970 UTC, as the request left
// and the answer arrived; the server's receive (T2) and transmit (T3) times are read in the era
// nearest to T1. Anything but fault None leaves the offset, round trip and uncertainty 0.
SntpAnswer readSntpAnswer(std::span<const std::uint8_t> answer, NtpTimestamp nonce,
                          double sentUnixMs, double receivedUnixMs);

} // namespace horavell
