#pragma once

#include <cstdint>
#include <optional>

namespace horavell::bench {

inline constexpr std::int64_t nsPerUs = 1'000;
inline constexpr std::int64_t nsPerMs = 1'000'000;
inline constexpr std::int64_t nsPerSecond = 1'000'000'000;
inline constexpr std::int64_t nsPerDay = 86'400 * nsPerSecond;

// A PC whose oscillator runs at a steady rate error, seen to the nanosecond. Three times are
// kept apart: the true time, the time the PC's oscillator counts (which drives both its system
// clock and its boot clock, as on real hardware), and the system clock itself, which the
// postings move. The battery clock keeps counting while the PC is off, on the same oscillator.
class SimulatedPc {
public:
    // `drift` is the oscillator's rate error: +78e-6 gains 78 microseconds a second, -1/86400
    // loses one second a day. The system clock reads `startUnixNs` (ns since 1970, UTC) at the
    // true start, when it is exactly right.
    SimulatedPc(double drift, std::int64_t startUnixNs);

    // True nanoseconds since the start; time only moves forwards.
    std::int64_t trueNs() const { return m_trueNs; }
    void advance(std::int64_t ns);
    void advanceTo(std::int64_t trueNs);

    // The oscillator's count since the start, and the true moment at which it reaches `count`.
    std::int64_t oscillatorNs() const;
    std::int64_t trueNsWhenOscillatorReads(std::int64_t count) const;

    // The system clock (CLOCK_REALTIME), in ns since 1970 UTC, and how far it is ahead of the
    // true time (negative: behind).
    std::int64_t realtimeNs() const;
    std::int64_t errorNs() const;
    // Moves the system clock by `ns` (positive: forwards), or puts it at `unixNs`.
    void step(std::int64_t ns) { m_steppedNs += ns; }
    void setRealtime(std::int64_t unixNs);
    // Every move of the system clock so far, added up.
    std::int64_t steppedNs() const { return m_steppedNs; }

    // The hardware clock, which keeps the time while the PC is off: it runs at a rate error of
    // its own (by default the oscillator's), and the system writes the system clock to it when
    // the clock is set (as timedated and Windows do).
    void setHardwareClockDrift(double drift);
    void writeHardwareClock();
    std::int64_t hardwareClockNs() const;
    // A boot after the PC was off: the system clock is set from the hardware clock, and the boot
    // clock counts from `uptimeNs`.
    void bootFromHardwareClock(std::int64_t uptimeNs);

    // The boot clock (CLOCK_BOOTTIME): counts from `uptimeNs` at the moment of the call.
    void boot(std::int64_t uptimeNs);
    std::int64_t bootNs() const;
    // The oscillator's count when the boot clock reads `uptimeNs`.
    std::int64_t oscillatorNsWhenBootReads(std::int64_t uptimeNs) const {
        return uptimeNs + m_bootOriginNs;
    }

private:
    double m_drift;
    std::int64_t m_startUnixNs;
    std::int64_t m_trueNs = 0;
    std::int64_t m_steppedNs = 0;
    std::int64_t m_bootOriginNs = 0;       // the oscillator's count at which the boot clock read 0
    std::optional<double> m_hardwareDrift; // empty: the oscillator's
    std::int64_t m_hardwareWrittenTrueNs = 0; // when the hardware clock was last written
    std::int64_t m_hardwareWrittenUnixNs = 0; // and what it was set to
};

} // namespace horavell::bench
