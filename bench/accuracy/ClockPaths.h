#pragma once

#include "bench/accuracy/Jitter.h"
#include "bench/accuracy/SimulatedPc.h"
#include "platform/ClockPort.h"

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
};

std::string_view clockPathName(ClockPath path);

// A clock port for `path` over `pc`; the OS calls at its bottom take time from `jitter`.
std::unique_ptr<ClockPort> makeClockPort(ClockPath path, SimulatedPc& pc, Jitter& jitter);

// The system clock's calendar record, truncated to the millisecond, and back.
SystemTime recordFromUnixNs(std::int64_t unixNs);
std::int64_t unixNsFromRecord(const SystemTime& utc);

// The boot clock as the 32-bit millisecond tick count, wrapping modulo 2^32.
std::uint32_t tickCountOf(const SimulatedPc& pc);

} // namespace horavell::bench
