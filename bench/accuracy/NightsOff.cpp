#include "bench/accuracy/NightsOff.h"

#include "bench/accuracy/ClockPaths.h"
#include "bench/common/QuietTickHost.h"
#include "core/CorrectionTick.h"
#include "core/DateTime.h"
#include "core/DriftFit.h"

#include <algorithm>
#include <cstdlib>

namespace horavell::bench {

namespace {

// 4 January 2027, 07:00 UTC: the first boot.
constexpr std::int64_t startUnixNs = 1'799'046'000 * nsPerSecond;
constexpr std::int64_t hourNs = 3600 * nsPerSecond;
constexpr std::int64_t runningNs = 16 * hourNs; // 07:00 to 23:00
constexpr std::int64_t logOnNs = 120 * nsPerSecond;
constexpr double drift = -1.0 / 86'400; // loses a second a day
// Milliseconds from 30 December 1899 to 1970, the start of the settings' local date-times.
constexpr std::int64_t serialEpochMs = -serialEpochDays * msPerDay;

double hardwareDrift(HardwareClock clock) {
    switch (clock) {
    case HardwareClock::LikeTheRunningClock:
        return drift;
    case HardwareClock::KeepsTime:
        return 0.0;
    case HardwareClock::TwiceAsFast:
        return 2 * drift;
    }
    std::abort();
}

class NightsOffRun {
public:
    NightsOffRun(HardwareClock hardware, CheckPlan plan, std::uint64_t seed)
        : m_plan(plan), m_pc(drift, startUnixNs), m_jitter(seed), m_checkJitter(seed + 1),
          m_port(makeClockPort(ClockPath::Linux, m_pc, m_jitter)), m_host(*m_port) {
        m_pc.setHardwareClockDrift(hardwareDrift(hardware));
        m_nextCheckNs = m_checkJitter.between(10 * 60 * nsPerSecond, runningNs / 2);
    }

    NightsOffFigures simulate(int days) {
        double runTweak = CalibrationToTweak(true, 1, true, 1, true);
        TimeCheckLog checks; // as the settings file keeps them from run to run
        for (int day = 0; day < days; ++day) {
            const std::int64_t bootNs = day * nsPerDay;
            m_pc.advanceTo(bootNs);
            if (day == 0) {
                m_pc.boot(0);
            } else {
                m_pc.bootFromHardwareClock(0);
            }
            m_pc.advance(logOnNs);
            CorrectionState state;
            state.AppliedTweak = runTweak;
            state.LastPostTime = m_host.lastPostTime();
            state.TimeChecks = checks;
            state.CaptionSuffix = " ";
            runProgram(state, bootNs + runningNs);
            runTweak = state.AppliedTweak;
            checks = state.TimeChecks;
        }
        m_figures.runTweak = runTweak;
        m_figures.offTweak = measuredOffTweak(checks.checks).value_or(0.0);
        m_figures.checks = static_cast<int>(checks.checks.size());
        return m_figures;
    }

private:
    // The timer's ticks once a second of the PC's time, each up to 2 ms late, until the shutdown.
    void runProgram(CorrectionState& state, std::int64_t shutdownNs) {
        std::int64_t nextTick = m_pc.oscillatorNs() + nsPerSecond;
        for (;;) {
            const std::int64_t at =
                m_pc.trueNsWhenOscillatorReads(nextTick + m_jitter.between(0, 2 * nsPerMs));
            if (at >= shutdownNs) {
                return;
            }
            m_pc.advanceTo(at);
            if (m_plan != CheckPlan::None && at >= m_nextCheckNs) {
                noteCheck(state);
            }
            const std::int64_t stepped = m_pc.steppedNs();
            runCorrectionTick(state, *m_port, m_host);
            if (m_pc.steppedNs() != stepped) {
                // The time service writes the corrected time to the hardware clock.
                m_pc.writeHardwareClock();
                m_figures.residualMs = static_cast<double>(m_pc.errorNs()) / nsPerMs;
            }
            m_figures.worstMs = std::max(m_figures.worstMs,
                                         static_cast<double>(std::abs(m_pc.errorNs())) / nsPerMs);
            nextTick += nsPerSecond;
        }
    }

    // A check now: the PC's time against the true time, read to within half a second by hand or
    // 20 ms from a time server. Once the checks span a week (six and a half days), the user puts
    // the fit's rate in force after each: Use this rate, OK.
    void noteCheck(CorrectionState& state) {
        const bool precise = m_plan == CheckPlan::Precise;
        const std::int64_t errorMs = precise ? 20 : 500;
        const std::int64_t pcMs = m_pc.realtimeNs() / nsPerMs + serialEpochMs;
        const std::int64_t trueMs = (startUnixNs + m_pc.trueNs()) / nsPerMs + serialEpochMs +
                                    m_checkJitter.between(-errorMs, errorMs);
        noteTimeCheck(state.TimeChecks, pcMs, trueMs, static_cast<double>(errorMs));
        const std::optional<DriftFit> fit = fitDrift(state.TimeChecks.checks);
        if (fit && fit->spanDays >= 6.5) {
            state.AppliedTweak = DriftToTweak(fit->msPerDay);
        }
        schedule(precise);
    }

    // Hand checks once a day for a week; precise ones every 30 to 40 hours all month. A check
    // that falls while the PC is off waits for the next boot and a few minutes.
    void schedule(bool precise) {
        const int noted = ++m_noted;
        if (!precise && noted >= 8) {
            m_nextCheckNs = INT64_MAX;
            return;
        }
        std::int64_t next = precise
                                ? m_pc.trueNs() + m_checkJitter.between(30 * hourNs, 40 * hourNs)
                                : (noted * nsPerDay + m_checkJitter.between(10 * 60 * nsPerSecond,
                                                                            runningNs - hourNs));
        // The dialog is there only while the program runs, from log-on to the shutdown.
        if (next % nsPerDay >= runningNs) {
            next = (next / nsPerDay + 1) * nsPerDay;
        }
        if (next % nsPerDay < 5 * 60 * nsPerSecond) {
            next = next / nsPerDay * nsPerDay + m_checkJitter.between(5, 30) * 60 * nsPerSecond;
        }
        m_nextCheckNs = next;
    }

    CheckPlan m_plan;
    SimulatedPc m_pc;
    Jitter m_jitter;
    Jitter m_checkJitter;
    std::unique_ptr<ClockPort> m_port;
    QuietTickHost m_host;
    std::int64_t m_nextCheckNs = 0;
    int m_noted = 0;
    NightsOffFigures m_figures;
};

} // namespace

std::string_view hardwareClockName(HardwareClock clock) {
    switch (clock) {
    case HardwareClock::LikeTheRunningClock:
        return "drifts like the running clock";
    case HardwareClock::KeepsTime:
        return "keeps time";
    case HardwareClock::TwiceAsFast:
        return "drifts twice as fast";
    }
    std::abort();
}

std::string_view checkPlanName(CheckPlan plan) {
    switch (plan) {
    case CheckPlan::None:
        return "no checks";
    case CheckPlan::HandWeek:
        return "a week of daily hand checks (+-0.5 s)";
    case CheckPlan::Precise:
        return "precise checks (+-20 ms) every 30-40 h";
    }
    std::abort();
}

NightsOffFigures simulateNightsOff(HardwareClock hardware, CheckPlan plan, int days,
                                   std::uint64_t seed) {
    NightsOffRun run(hardware, plan, seed);
    return run.simulate(days);
}

} // namespace horavell::bench
