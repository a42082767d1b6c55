#include "bench/accuracy/ClockPaths.h"

#include "bench/accuracy/SimulatedLinuxOs.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/TimeOffset.h"

#include <stdexcept>

namespace horavell::bench {

namespace {

class ReferenceClock : public ClockPort {
public:
    explicit ReferenceClock(SimulatedPc& pc) : m_pc(pc) {}

    SystemTime GetSystemTime() override { return recordFromUnixNs(m_pc.realtimeNs()); }
    bool SetSystemTime(const SystemTime& utc) override {
        m_pc.setRealtime(unixNsFromRecord(utc));
        return true;
    }
    SystemTime GetLocalTime() override { return GetSystemTime(); }
    std::uint32_t GetTickCount() override { return tickCountOf(m_pc); }

private:
    SimulatedPc& m_pc;
};

// LinuxClock on the simulated PC: clock_gettime answers from it, the time service moves it.
class LinuxPath : public ClockPort {
public:
    LinuxPath(SimulatedPc& pc, Jitter& jitter)
        : m_os(pc), m_service(pc, jitter), m_clock(m_service) {}

    SystemTime GetSystemTime() override { return m_clock.GetSystemTime(); }
    bool SetSystemTime(const SystemTime& utc) override { return m_clock.SetSystemTime(utc); }
    SystemTime GetLocalTime() override { return m_clock.GetLocalTime(); }
    std::uint32_t GetTickCount() override { return m_clock.GetTickCount(); }

private:
    SimulatedLinuxOs m_os;
    SimulatedTimeService m_service;
    LinuxClock m_clock;
};

} // namespace

std::string_view clockPathName(ClockPath path) {
    switch (path) {
    case ClockPath::Reference:
        return "reference (absolute set)";
    case ClockPath::Linux:
        return "Linux (time service)";
    }
    return "?";
}

std::unique_ptr<ClockPort> makeClockPort(ClockPath path, SimulatedPc& pc, Jitter& jitter) {
    switch (path) {
    case ClockPath::Reference:
        return std::make_unique<ReferenceClock>(pc);
    case ClockPath::Linux:
        return std::make_unique<LinuxPath>(pc, jitter);
    }
    throw std::logic_error("no such clock path");
}

SystemTime recordFromUnixNs(std::int64_t unixNs) {
    return utcFromTimespec(timespecFromNs(unixNs));
}

std::int64_t unixNsFromRecord(const SystemTime& utc) {
    const auto us = unixMicroseconds(utc);
    if (!us) {
        throw std::logic_error("the tick asked for a time that is not a date");
    }
    return *us * nsPerUs;
}

std::uint32_t tickCountOf(const SimulatedPc& pc) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(pc.bootNs() / nsPerMs));
}

} // namespace horavell::bench
