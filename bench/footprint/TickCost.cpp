// The CPU time of one correction tick, the work the program does every second of its life.
//
//   bench_tick [google-benchmark flags]

#include "bench/common/QuietTickHost.h"
#include "core/CorrectionTick.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/TimeService.h"
#include "tests/support/FakeClock.h"

#include <cstdio>
#include <stdexcept>

#include <benchmark/benchmark.h>

using namespace horavell;

namespace {

constexpr std::uint32_t secondMs = 1000;

CorrectionState runningState() {
    CorrectionState state;
    state.AppliedTweak = 13.888;
    state.FirstTick = false;
    state.CaptionSuffix = " ";
    return state;
}

test::FakeClock clockAtNoon() {
    test::FakeClock clock;
    clock.setUtc(test::makeTime(2024, 3, 5, 12, 0, 0));
    clock.tickCount = 5'000'000;
    return clock;
}

// The 1,199 ticks out of 1,200 that only show the caption clock.
void captionTick(benchmark::State& run) {
    test::FakeClock clock = clockAtNoon();
    bench::QuietTickHost host(clock);
    CorrectionState state = runningState();
    state.LastPostTick = clock.tickCount;
    for (auto _ : run) {
        clock.advance(secondMs);
        state.LastPostTick = clock.tickCount; // never due
        runCorrectionTick(state, clock, host);
    }
}
BENCHMARK(captionTick);

// A tick that posts: the reading, the arithmetic, the set and the record of the posting time.
void postingTick(benchmark::State& run) {
    test::FakeClock clock = clockAtNoon();
    bench::QuietTickHost host(clock);
    CorrectionState state = runningState();
    for (auto _ : run) {
        clock.advance(TweakIntervalMs() + secondMs);
        runCorrectionTick(state, clock, host);
        clock.setCalls.clear();
    }
}
BENCHMARK(postingTick);

// A service that fails the benchmark if the tick ever asks it to move the clock.
class NoTimeService : public TimeService {
public:
    std::unique_ptr<ClockSetting> setTimeRelative(std::int64_t) override {
        throw std::logic_error("the caption tick asked to set the clock");
    }
};

// The caption tick on the real Linux clock port: clock_gettime and the local time conversion,
// the program's own cost each second on Linux. It only reads the clock.
void captionTickOnLinuxClock(benchmark::State& run) {
    NoTimeService service;
    LinuxClock clock(service);
    bench::QuietTickHost host(clock);
    CorrectionState state = runningState();
    for (auto _ : run) {
        state.LastPostTick = clock.GetTickCount(); // never due
        runCorrectionTick(state, clock, host);
    }
}
BENCHMARK(captionTickOnLinuxClock);

} // namespace

// Debian builds its google-benchmark without NDEBUG, so the library keeps its internal checks and
// warns "Library was built as DEBUG. Timings may be affected." Those checks run in the library's
// code between batches of iterations; the timed loop itself (`for (auto _ : run)`) is inlined
// from the library's header into this program and compiled optimised with it, so the figures
// are the tick's.
int main(int argc, char** argv) {
    std::printf(
        "bench_tick: the warning \"Library was built as DEBUG\" comes from Debian's build of "
        "google-benchmark and concerns only the library's checks between batches; the "
        "timed loop is compiled optimised in this program (README, Benchmarks).\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
