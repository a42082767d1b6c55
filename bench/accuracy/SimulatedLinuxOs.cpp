#include "bench/accuracy/SimulatedLinuxOs.h"

#include <cerrno>

namespace horavell::bench {

namespace {
thread_local SimulatedPc* simulatedPc = nullptr;
} // namespace

timespec timespecFromNs(std::int64_t ns) {
    std::int64_t seconds = ns / nsPerSecond;
    std::int64_t rest = ns % nsPerSecond;
    if (rest < 0) {
        rest += nsPerSecond;
        --seconds;
    }
    timespec moment{};
    moment.tv_sec = static_cast<time_t>(seconds);
    moment.tv_nsec = static_cast<long>(rest);
    return moment;
}

SimulatedLinuxOs::SimulatedLinuxOs(SimulatedPc& pc) {
    simulatedPc = &pc;
}

SimulatedLinuxOs::~SimulatedLinuxOs() {
    simulatedPc = nullptr;
}

std::unique_ptr<ClockSetting> SimulatedTimeService::setTimeRelative(std::int64_t microseconds) {
    m_pc.advance(m_jitter.between(150 * nsPerUs, 450 * nsPerUs)); // the request on its way
    m_pc.step(microseconds * nsPerUs);
    m_pc.advance(m_jitter.between(150 * nsPerUs, 450 * nsPerUs)); // the reply
    return std::make_unique<AnsweredSetting>(
        ClockAnswer::moved(static_cast<double>(microseconds) / 1000));
}

} // namespace horavell::bench

// The linker sends the clock port's calls here (--wrap=clock_gettime).
extern "C" int __wrap_clock_gettime(clockid_t id, timespec* moment) {
    using namespace horavell::bench;
    if (simulatedPc == nullptr || (id != CLOCK_REALTIME && id != CLOCK_BOOTTIME)) {
        errno = EINVAL;
        return -1;
    }
    *moment =
        timespecFromNs(id == CLOCK_REALTIME ? simulatedPc->realtimeNs() : simulatedPc->bootNs());
    return 0;
}
