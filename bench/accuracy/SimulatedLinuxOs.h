#pragma once

#include "bench/accuracy/Jitter.h"
#include "bench/accuracy/SimulatedPc.h"
#include "platform/linux/TimeService.h"

#include <ctime>

namespace horavell::bench {

// `ns` since 1970 as the kernel hands it over: whole seconds and nanoseconds in [0, 1e9).
timespec timespecFromNs(std::int64_t ns);

// While one of these lives, the Linux clock port's clock_gettime calls on this thread read
// `pc` (the benchmark is linked with --wrap=clock_gettime). Any other call fails, as a clock
// the simulation does not have.
class SimulatedLinuxOs {
public:
    explicit SimulatedLinuxOs(SimulatedPc& pc);
    ~SimulatedLinuxOs();
    SimulatedLinuxOs(const SimulatedLinuxOs&) = delete;
    SimulatedLinuxOs& operator=(const SimulatedLinuxOs&) = delete;
};

// systemd-timedated as the port meets it: the D-Bus round trip takes a while, and the relative
// move is applied to the clock as it stands when the service acts.
class SimulatedTimeService : public TimeService {
public:
    SimulatedTimeService(SimulatedPc& pc, Jitter& jitter) : m_pc(pc), m_jitter(jitter) {}

    // Answered at once: the round trip's time passes inside the call.
    std::unique_ptr<ClockSetting> setTimeRelative(std::int64_t microseconds) override;

private:
    SimulatedPc& m_pc;
    Jitter& m_jitter;
};

} // namespace horavell::bench
