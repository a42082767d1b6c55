#include "bench/accuracy/ClockPaths.h"

#include "bench/accuracy/SimulatedLinuxOs.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/TimeOffset.h"
#include "platform/win32/ClockCorrection.h"

#include <stdexcept>

namespace horavell::bench {

namespace {

double toMs(std::int64_t ns) {
    return static_cast<double>(ns) / static_cast<double>(nsPerMs);
}

class ReferenceClock : public ClockPort {
public:
    explicit ReferenceClock(SimulatedPc& pc) : m_pc(pc) {}

    ClockReading GetSystemTime() override { return {recordFromUnixNs(m_pc.realtimeNs())}; }
    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override {
        m_pc.setRealtime(unixNsFromRecord(utc));
        // The move as the tick sees it: the record set minus the record read.
        return std::make_unique<AnsweredSetting>(
            ClockAnswer::moved(toMs(unixNsFromRecord(utc) - unixNsFromRecord(reading.utc))));
    }
    SystemTime GetLocalTime() override { return GetSystemTime().utc; }
    std::uint32_t GetTickCount() override { return tickCountOf(m_pc); }

private:
    SimulatedPc& m_pc;
};

// LinuxClock on the simulated PC: clock_gettime answers from it, the time service moves it.
class LinuxPath : public ClockPort {
public:
    LinuxPath(SimulatedPc& pc, Jitter& jitter)
        : m_os(pc), m_service(pc, jitter), m_clock(m_service) {}

    ClockReading GetSystemTime() override { return m_clock.GetSystemTime(); }
    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override {
        return m_clock.SetSystemTime(reading, utc);
    }
    SystemTime GetLocalTime() override { return m_clock.GetLocalTime(); }
    std::uint32_t GetTickCount() override { return m_clock.GetTickCount(); }

private:
    SimulatedLinuxOs m_os;
    SimulatedTimeService m_service;
    LinuxClock m_clock;
};

// 1 January 1601 to 1 January 1970, in FILETIME units of 100 ns.
constexpr std::int64_t unixEpochFileTime = 116'444'736'000'000'000;
constexpr std::int64_t nsPerFileTimeUnit = 100;
// The interval of the Windows clock interrupt, at which the plain readings move on.
constexpr std::int64_t clockInterruptNs = 15'625'000;

FileTime fileTimeFromUnixNs(std::int64_t unixNs) {
    return static_cast<FileTime>(unixNs / nsPerFileTimeUnit + unixEpochFileTime);
}

std::int64_t unixNsFromFileTime(FileTime time) {
    return (static_cast<std::int64_t>(time) - unixEpochFileTime) * nsPerFileTimeUnit;
}

// Win32Clock on the simulated PC. The arithmetic is the port's own (clockTarget); around it
// stand the port's steps of Win32Clock::SetSystemTime with its Windows calls answered here.
class WindowsPath : public ClockPort {
public:
    WindowsPath(SimulatedPc& pc, Jitter& jitter, bool preciseReading)
        : m_pc(pc), m_jitter(jitter), m_preciseReading(preciseReading) {}

    ClockReading GetSystemTime() override { return {*systemTimeFromFileTime(interruptFileTime())}; }
    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override {
        const FileTime now =
            m_preciseReading ? fileTimeFromUnixNs(m_pc.realtimeNs()) : interruptFileTime();
        const std::optional<ClockTarget> target = clockTarget(reading.utc, utc, now);
        if (!target) {
            return std::make_unique<AnsweredSetting>(ClockAnswer{});
        }
        m_pc.advance(m_jitter.between(2 * nsPerUs, 10 * nsPerUs)); // into SetSystemTime
        m_pc.setRealtime(unixNsFromFileTime(*fileTimeFromSystemTime(target->time)));
        return std::make_unique<AnsweredSetting>(ClockAnswer::moved(
            static_cast<double>(target->movedUnits) / static_cast<double>(fileTimeUnitsPerMs)));
    }
    SystemTime GetLocalTime() override { return *systemTimeFromFileTime(interruptFileTime()); }
    std::uint32_t GetTickCount() override { return tickCountOf(m_pc); }

private:
    // GetSystemTimeAsFileTime: the clock as it stood at the last timer interrupt.
    FileTime interruptFileTime() const {
        return fileTimeFromUnixNs(m_pc.realtimeNs() - m_pc.bootNs() % clockInterruptNs);
    }

    SimulatedPc& m_pc;
    Jitter& m_jitter;
    bool m_preciseReading;
};

} // namespace

std::string_view clockPathName(ClockPath path) {
    switch (path) {
    case ClockPath::Reference:
        return "reference (absolute set)";
    case ClockPath::Linux:
        return "Linux (time service)";
    case ClockPath::Windows:
        return "Windows (precise reading)";
    case ClockPath::WindowsBefore8:
        return "Windows before 8";
    }
    return "?";
}

std::int64_t timerInterruptNs(ClockPath path) {
    return path == ClockPath::Windows || path == ClockPath::WindowsBefore8 ? clockInterruptNs : 0;
}

std::unique_ptr<ClockPort> makeClockPort(ClockPath path, SimulatedPc& pc, Jitter& jitter) {
    switch (path) {
    case ClockPath::Reference:
        return std::make_unique<ReferenceClock>(pc);
    case ClockPath::Linux:
        return std::make_unique<LinuxPath>(pc, jitter);
    case ClockPath::Windows:
        return std::make_unique<WindowsPath>(pc, jitter, true);
    case ClockPath::WindowsBefore8:
        return std::make_unique<WindowsPath>(pc, jitter, false);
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
