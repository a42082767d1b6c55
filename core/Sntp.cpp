#include "core/Sntp.h"

#include <algorithm>
#include <cmath>

namespace horavell {
namespace {

// From 1 January 1900 to 1 January 1970: 70 years with 17 leap days.
constexpr double ntpToUnixSeconds = 2'208'988'800.0;
constexpr double eraSeconds = 4'294'967'296.0; // 2^32: the seconds field wraps after this
constexpr double fractionUnit = 1.0 / 4'294'967'296.0;

// Fields of the 48-byte header (RFC 5905, section 7.3), as byte offsets.
constexpr std::size_t rootDelayAt = 4;
constexpr std::size_t rootDispersionAt = 8;
constexpr std::size_t referenceIdAt = 12;
constexpr std::size_t originAt = 24;
constexpr std::size_t receiveAt = 32;
constexpr std::size_t transmitAt = 40;

constexpr int leapUnsynchronised = 3;
constexpr int modeClient = 3;
constexpr int modeServer = 4;
constexpr int ntpVersion = 4;
constexpr int lastStratum = 15;

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

void write32(SntpPacket& packet, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        packet[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

NtpTimestamp readTimestamp(std::span<const std::uint8_t> bytes, std::size_t at) {
    return {read32(bytes, at), read32(bytes, at + 4)};
}

// A root delay or dispersion: 16.16 fixed-point seconds, as ms.
double shortFormatMs(std::uint32_t value) {
    return value / 65536.0 * 1000.0;
}

} // namespace

SntpPacket sntpRequest(NtpTimestamp nonce) {
    SntpPacket packet{};
    packet[0] = static_cast<std::uint8_t>(ntpVersion << 3 | modeClient); // leap indicator 0
    write32(packet, transmitAt, nonce.seconds);
    write32(packet, transmitAt + 4, nonce.fraction);
    return packet;
}

double unixMsFromNtp(NtpTimestamp t, double nearUnixMs) {
    const double inEraZero = t.seconds - ntpToUnixSeconds + t.fraction * fractionUnit;
    const double eras = std::round((nearUnixMs / 1000.0 - inEraZero) / eraSeconds);
    return (inEraZero + eras * eraSeconds) * 1000.0;
}

SntpAnswer readSntpAnswer(std::span<const std::uint8_t> answer, NtpTimestamp nonce,
                          double sentUnixMs, double receivedUnixMs) {
    SntpAnswer result;
    const auto fault = [&result](SntpFault why) {
        result.fault = why;
        return result;
    };
    if (answer.size() < SntpPacketSize) {
        return fault(SntpFault::TooShort);
    }
    const int leap = answer[0] >> 6;
    const int version = answer[0] >> 3 & 7;
    const int mode = answer[0] & 7;
    if (mode != modeServer || version < 1 || version > ntpVersion) {
        return fault(SntpFault::NotAServer);
    }
    if (readTimestamp(answer, originAt) != nonce) {
        return fault(SntpFault::WrongOrigin);
    }
    result.stratum = answer[1];
    if (result.stratum == 0) {
        result.kissCode.assign(answer.begin() + referenceIdAt, answer.begin() + referenceIdAt + 4);
        return fault(SntpFault::KissOfDeath);
    }
    if (result.stratum > lastStratum) {
        return fault(SntpFault::BadStratum);
    }
    if (leap == leapUnsynchronised) {
        return fault(SntpFault::Unsynchronised);
    }
    const NtpTimestamp receive = readTimestamp(answer, receiveAt);
    const NtpTimestamp transmit = readTimestamp(answer, transmitAt);
    if (receive == NtpTimestamp{} || transmit == NtpTimestamp{}) {
        return fault(SntpFault::NoTime);
    }
    const double t2 = unixMsFromNtp(receive, sentUnixMs);
    const double t3 = unixMsFromNtp(transmit, sentUnixMs);
    result.offsetMs = ((t2 - sentUnixMs) + (t3 - receivedUnixMs)) / 2.0;
    result.roundTripMs = std::max(0.0, (receivedUnixMs - sentUnixMs) - (t3 - t2));
    result.uncertaintyMs = result.roundTripMs / 2.0 +
                           shortFormatMs(read32(answer, rootDelayAt)) / 2.0 +
                           shortFormatMs(read32(answer, rootDispersionAt));
    return result;
}

} // namespace horavell
