#include "bench/accuracy/SimulatedPc.h"

#include <cmath>
#include <stdexcept>

namespace horavell::bench {

SimulatedPc::SimulatedPc(double drift, std::int64_t startUnixNs)
    : m_drift(drift), m_startUnixNs(startUnixNs), m_hardwareWrittenUnixNs(startUnixNs) {}

void SimulatedPc::advance(std::int64_t ns) {
    if (ns < 0) {
        throw std::logic_error("simulated time runs forwards only");
    }
    m_trueNs += ns;
}

void SimulatedPc::advanceTo(std::int64_t trueNs) {
    advance(trueNs - m_trueNs);
}

// Long double keeps the nanosecond over months: 2^64 of mantissa against some 10^16 ns.
std::int64_t SimulatedPc::oscillatorNs() const {
    return m_trueNs + std::llround(static_cast<long double>(m_trueNs) * m_drift);
}

std::int64_t SimulatedPc::trueNsWhenOscillatorReads(std::int64_t count) const {
    return std::llround(static_cast<long double>(count) / (1.0L + m_drift));
}

std::int64_t SimulatedPc::realtimeNs() const {
    return m_startUnixNs + oscillatorNs() + m_steppedNs;
}

std::int64_t SimulatedPc::errorNs() const {
    return realtimeNs() - (m_startUnixNs + m_trueNs);
}

void SimulatedPc::setRealtime(std::int64_t unixNs) {
    m_steppedNs += unixNs - realtimeNs();
}

void SimulatedPc::setHardwareClockDrift(double drift) {
    m_hardwareDrift = drift;
}

void SimulatedPc::writeHardwareClock() {
    m_hardwareWrittenTrueNs = m_trueNs;
    m_hardwareWrittenUnixNs = realtimeNs();
}

std::int64_t SimulatedPc::hardwareClockNs() const {
    const double drift = m_hardwareDrift.value_or(m_drift);
    const std::int64_t elapsed = m_trueNs - m_hardwareWrittenTrueNs;
    return m_hardwareWrittenUnixNs + elapsed +
           std::llround(static_cast<long double>(elapsed) * drift);
}

void SimulatedPc::bootFromHardwareClock(std::int64_t uptimeNs) {
    setRealtime(hardwareClockNs());
    boot(uptimeNs);
}

void SimulatedPc::boot(std::int64_t uptimeNs) {
    m_bootOriginNs = oscillatorNs() - uptimeNs;
}

std::int64_t SimulatedPc::bootNs() const {
    return oscillatorNs() - m_bootOriginNs;
}

} // namespace horavell::bench
