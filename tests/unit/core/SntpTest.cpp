/*
 * Exercises the SNTP client arithmetic without a network, by building 48-byte server answers by
 * hand and feeding them to readSntpAnswer with chosen send and receive times. Answer holds a good
 * packet made from two server times; a test either reads it as it is or spoils one field first and
 * expects the matching fault. Times are Unix milliseconds throughout and become NTP timestamps
 * only in ntpAt. The request layout and the choice of NTP era have tests of their own.
 */
#include "core/Sntp.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

// Seconds from 1900, where NTP counting starts, to 1970: 25,567 days of 86,400 seconds.
constexpr double unixToNtpSeconds = 2'208'988'800.0;
// 21 December 2026, 06:00:00 UTC.
constexpr double Now = 1'797'832'800'000.0;

// Splits a time into whole seconds and a fraction in units of 1/2^32 second, so 250 ms gives
// 1,073,741,824. A double near 4e9 seconds resolves about half a microsecond, which is why the
// tests compare with a tolerance of 1e-3 ms.
NtpTimestamp ntpAt(double unixMs) {
    const double seconds = unixMs / 1000.0 + unixToNtpSeconds;
    const double whole = static_cast<double>(static_cast<std::uint64_t>(seconds));
    return {static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)),
            static_cast<std::uint32_t>((seconds - whole) * 4'294'967'296.0)};
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    // NTP fields are big-endian, so the highest byte goes first: shifts of 24, 16, 8 and 0.
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

void putTimestamp(std::vector<std::uint8_t>& bytes, std::size_t at, NtpTimestamp t) {
    put32(bytes, at, t.seconds);
    put32(bytes, at + 4, t.fraction);
}

// All eight bytes differ, so a swapped half or a wrong byte order shows in the request test.
const NtpTimestamp nonce{0x1234'5678, 0x9abc'def0};

// A server's answer to the request with `nonce`: leap 0, version 4, mode 4, stratum 2, root
// delay 10 ms, root dispersion 5 ms (16.16 seconds: 655 and 328 units, close enough), received
// at `t2` and sent at `t3` by the server's clock.
struct Answer {
    // A vector and not a fixed array, because the "47 bytes" case has to shorten it.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(SntpPacketSize);

    Answer(double t2, double t3) {
        // The byte packs leap in the top two bits, version in the next three and mode in the low
        // three: 4 << 3 | 4 is 0x24.
        bytes[0] = 0 << 6 | 4 << 3 | 4;
        bytes[1] = 2;
        put32(bytes, 4, 65536 / 100);       // root delay 0.01 s
        put32(bytes, 8, 65536 / 200);       // root dispersion 0.005 s
        putTimestamp(bytes, 24, nonce);     // origin
        putTimestamp(bytes, 32, ntpAt(t2)); // receive
        putTimestamp(bytes, 40, ntpAt(t3)); // transmit
    }
};

TEST(SntpTest, RequestIsAVersionFourClientPacketCarryingTheNonce) {
    const SntpPacket request = sntpRequest(nonce);
    EXPECT_EQ(request[0], 0x23); // leap 0, version 4, mode 3
    // The nonce travels as the transmit time, bytes 40 to 47. A server copies it into the origin
    // field at byte 24, which ties an answer to its request.
    const std::vector<std::uint8_t> transmit(request.begin() + 40, request.end());
    EXPECT_EQ(transmit,
              (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0}));
    EXPECT_TRUE(
        std::all_of(request.begin() + 1, request.begin() + 40, [](auto b) { return b == 0; }));
}

TEST(SntpTest, OffsetRoundTripAndUncertaintyOfAGoodAnswer) {
    // The server is 250 ms ahead; the request takes 30 ms out, the answer 10 ms back, the server
    // holds it 2 ms: the offset comes out 10 ms high, which the uncertainty covers.
    const double sent = Now;
    const double t2 = sent + 30 + 250;
    const double t3 = t2 + 2;
    const double received = t3 - 250 + 10;
    const SntpAnswer answer = readSntpAnswer(Answer(t2, t3).bytes, nonce, sent, received);
    ASSERT_EQ(answer.fault, SntpFault::None);
    EXPECT_EQ(answer.stratum, 2);
    // With t1 = 0, t2 = 280, t3 = 282 and t4 = 42, the offset is ((280 - 0) + (282 - 42)) / 2 =
    // 260.
    EXPECT_NEAR(answer.offsetMs, 260.0, 1e-3);
    // 42 ms between sending and receiving, less the 2 ms the server held the request.
    EXPECT_NEAR(answer.roundTripMs, 40.0, 1e-3);
    // Half the round trip, half the root delay and the whole root dispersion: 20 + 4.997 + 4.990,
    // about 29.99 ms. The integer divisions in Answer give the 655 and 327 used here.
    EXPECT_NEAR(answer.uncertaintyMs, 20.0 + 655 / 65.536 / 2 + 327 / 65.536, 1e-3);
    EXPECT_LE(answer.offsetMs - answer.uncertaintyMs, 250.0);
}

TEST(SntpTest, RoundTripNeverNegative) {
    // A server whose hold time exceeds the PC's round trip (its clock runs fast meanwhile).
    const SntpAnswer answer = readSntpAnswer(Answer(Now + 5, Now + 50).bytes, nonce, Now, Now + 10);
    ASSERT_EQ(answer.fault, SntpFault::None);
    // The plain formula gives 10 - 45 = -35 ms, which must be raised to 0.
    EXPECT_EQ(answer.roundTripMs, 0.0);
}

struct FaultCase {
    std::string name;
    void (*spoil)(std::vector<std::uint8_t>&);
    SntpFault fault;
};

// Each row breaks one thing in a good answer and leaves the rest valid, so the fault reported can
// come only from that change.
const FaultCase faultCases[] = {
    {"47 bytes", [](auto& b) { b.pop_back(); }, SntpFault::TooShort},
    {"mode 3: our own request echoed", [](auto& b) { b[0] = 4 << 3 | 3; }, SntpFault::NotAServer},
    {"mode 5: a broadcast", [](auto& b) { b[0] = 4 << 3 | 5; }, SntpFault::NotAServer},
    {"version 0", [](auto& b) { b[0] = 0 << 3 | 4; }, SntpFault::NotAServer},
    {"version 5", [](auto& b) { b[0] = 5 << 3 | 4; }, SntpFault::NotAServer},
    {"the origin of another request", [](auto& b) { b[31] ^= 1; }, SntpFault::WrongOrigin},
    {"stratum 0: kiss-o'-death", [](auto& b) { b[1] = 0; }, SntpFault::KissOfDeath},
    {"stratum 16", [](auto& b) { b[1] = 16; }, SntpFault::BadStratum},
    {"leap indicator 3", [](auto& b) { b[0] |= 3 << 6; }, SntpFault::Unsynchronised},
    {"no receive time", [](auto& b) { std::fill(b.begin() + 32, b.begin() + 40, 0); },
     SntpFault::NoTime},
    {"no transmit time", [](auto& b) { std::fill(b.begin() + 40, b.end(), 0); }, SntpFault::NoTime},
};

TEST(SntpTest, AnswersThatCannotBeUsed) {
    for (const FaultCase& c : faultCases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one row's damage does not carry over to the next.
        Answer answer(Now + 100, Now + 101);
        c.spoil(answer.bytes);
        const SntpAnswer read = readSntpAnswer(answer.bytes, nonce, Now, Now + 20);
        EXPECT_EQ(read.fault, c.fault);
        // A refused answer must leave the figures at 0, so that none of them can pass for a
        // measurement.
        EXPECT_EQ(read.offsetMs, 0.0);
        EXPECT_EQ(read.uncertaintyMs, 0.0);
    }
}

TEST(SntpTest, KissOfDeathKeepsItsCode) {
    Answer answer(Now, Now);
    answer.bytes[1] = 0;
    // In a stratum 0 packet the reference identifier, bytes 12 to 15, holds the four-letter kiss
    // code.
    std::copy_n("RATE", 4, answer.bytes.begin() + 12);
    EXPECT_EQ(readSntpAnswer(answer.bytes, nonce, Now, Now).kissCode, "RATE");
}

TEST(SntpTest, TimestampsAreReadInTheEraNearestThePcsTime) {
    struct EraCase {
        double unixMs;
        double pcUnixMs;
    };
    // One era is 2^32 seconds, after which the 32-bit seconds field starts again at 0.
    const double eraMs = 4'294'967'296'000.0;
    const double wrap = (eraMs / 1000 - unixToNtpSeconds) * 1000; // 7 February 2036, 06:28:16
    // The second case puts the PC 2.0e12 ms off, just under half an era (about 2.147e12 ms), so
    // the nearest era is still the right one. The next two straddle the wrap from either side.
    for (const EraCase c :
         {EraCase{Now, Now}, EraCase{Now, Now + 2.0e12}, EraCase{wrap - 1000, wrap + 5000},
          EraCase{wrap + 1000, wrap - 5000}, EraCase{wrap + 1.5e12, wrap + 1.0e12}}) {
        SCOPED_TRACE(c.unixMs);
        // After the wrap the time is moved back by one era, so wrap + 1000 is encoded as second 1.
        const double inEra = c.unixMs >= wrap ? c.unixMs - eraMs : c.unixMs;
        EXPECT_NEAR(unixMsFromNtp(ntpAt(inEra), c.pcUnixMs), c.unixMs, 1e-3);
    }
}

} // namespace
} // namespace horavell
