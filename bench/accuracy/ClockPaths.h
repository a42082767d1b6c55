#pragma once

#include "bench/accuracy/Jitter.h"
#include "bench/accuracy/SimulatedPc.h"
#include "ports/ClockPort.h"

#include <memory>
#include <string_view>

namespace horavell::bench {

// The ways a posting reaches the simulated PC's clock. Every path reads the clock truncated to
// the millisecond, as the platforms give it, and runs in UTC (local time is UTC).
enum class ClockPath {
    // The plain way: read, add, round, set the absolute time read plus the correction. The
    // reading's fraction of a millisecond and the time from reading to setting are lost.
    Reference,
    // The Linux port, LinuxClock, with its real code down to clock_gettime and the time service.
    Linux,
    // The Windows port's setting (clockTarget) on Windows 8 and later, its OS calls answered
    // by the simulated PC: GetSystemTime gives the clock as of the last timer interrupt (every
    // 15.625 ms), GetSystemTimePreciseAsFileTime the clock now, to the 100 nanoseconds.
    Windows,
    // The same on the systems before Windows 8, which lack the precise reading: the port's
    // fresh reading is GetSystemTimeAsFileTime, the clock as of the last timer interrupt.
    WindowsBefore8,
};

std::string_view clockPathName(ClockPath path);

// A clock port for `path` over `pc`; the OS calls at its bottom take time from `jitter`.
std::unique_ptr<ClockPort> makeClockPort(ClockPath path, SimulatedPc& pc, Jitter& jitter);

// How the path's system schedules the program's timer events: on the first clock interrupt at or
// after they are due (Windows, every 15.625 ms of boot time), or when due (0: Linux's
// high-resolution timers, and the reference).
std::int64_t timerInterruptNs(ClockPath path);

// The system clock's calendar record, truncated to the millisecond, and back.
SystemTime recordFromUnixNs(std::int64_t unixNs);
std::int64_t unixNsFromRecord(const SystemTime& utc);

// The boot clock as the 32-bit millisecond tick count, wrapping modulo 2^32.
std::uint32_t tickCountOf(const SimulatedPc& pc);

} // namespace horavell::bench
