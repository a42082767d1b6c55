#include "bench/accuracy/Simulation.h"

#include "bench/common/QuietTickHost.h"
#include "core/CorrectionTick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace horavell::bench {

namespace {

// 20 February 2028, 00:00 UTC: the first run crosses a leap day and a month's end.
constexpr std::int64_t startUnixNs = 1'834'617'600 * nsPerSecond;
constexpr std::int64_t tickWrapNs = (std::int64_t{1} << 32) * nsPerMs;

double toMs(std::int64_t ns) {
    return static_cast<double>(ns) / static_cast<double>(nsPerMs);
}

struct Posting {
    std::int64_t atNs;    // true time of the setting
    std::int64_t askedNs; // the record set minus the record read: the move the tick asked for
    std::int64_t movedNs; // how far the clock really moved
    // How far the port's answer says it moved the clock: the move asked for, less what the
    // system's rounding dropped, which the tick carries into the next posting.
    std::int64_t reportedNs;
    std::int64_t errorNs; // the clock's error right after
    bool firstTick;       // made by a run's first tick, with its catch-up
};

// The path's port as the tick calls it, with the time that passes in the program between its
// reading and its setting (the tick's arithmetic, the settings, being scheduled out), and a
// record of what each setting asked for and what it did.
class ObservedClock : public ClockPort {
public:
    ObservedClock(ClockPort& port, SimulatedPc& pc, Jitter& jitter)
        : m_port(port), m_pc(pc), m_jitter(jitter) {}

    std::vector<Posting> postings;

    ClockReading GetSystemTime() override {
        const ClockReading reading = m_port.GetSystemTime();
        m_pc.advance(m_jitter.between(200 * nsPerUs, 600 * nsPerUs));
        return reading;
    }
    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override {
        const std::int64_t before = m_pc.steppedNs();
        std::unique_ptr<ClockSetting> setting = m_port.SetSystemTime(reading, utc);
        if (const auto answer = setting->answer(); answer && answer->set) {
            postings.push_back({m_pc.trueNs(),
                                unixNsFromRecord(utc) - unixNsFromRecord(reading.utc),
                                m_pc.steppedNs() - before, std::llround(answer->movedMs * nsPerMs),
                                m_pc.errorNs(), false});
        }
        return setting;
    }
    SystemTime GetLocalTime() override { return m_port.GetLocalTime(); }
    std::uint32_t GetTickCount() override { return m_port.GetTickCount(); }

private:
    ClockPort& m_port;
    SimulatedPc& m_pc;
    Jitter& m_jitter;
};

class Run {
public:
    Run(const Scenario& scenario, const Timeline& timeline, ClockPath path)
        : m_scenario(scenario), m_path(path), m_interruptNs(timerInterruptNs(path)),
          m_jitter(timeline.seed), m_pc(scenario.drift, startUnixNs),
          m_port(makeClockPort(path, m_pc, m_jitter)), m_clock(*m_port, m_pc, m_jitter),
          m_host(m_clock) {}

    Figures simulate(const Timeline& timeline) {
        m_pc.boot(tickWrapNs - timeline.wrapAfterNs);
        // The last posting of an earlier run has just been made, and the clock is right.
        m_host.recordPostTime();
        runProgram(timeline.shutdownNs());

        m_pc.advanceTo(timeline.shutdownNs() + timeline.downtimeDays * nsPerDay);
        m_pc.boot(0);
        m_pc.advance(timeline.restartAfterBootNs);
        Figures figures;
        figures.errorBeforeCatchUpMs = toMs(m_pc.errorNs());
        const std::size_t catchUp = m_clock.postings.size();
        runProgram(timeline.days * nsPerDay);
        m_pc.advanceTo(timeline.days * nsPerDay);
        figures.endMs = toMs(m_pc.errorNs());
        if (m_clock.postings.size() > catchUp && m_clock.postings[catchUp].firstTick) {
            figures.catchUpMs = toMs(m_clock.postings[catchUp].movedNs);
        }
        return summarise(figures);
    }

private:
    // One run of the program: its state as the start-up leaves it, then the timer's ticks once
    // a second of the PC's own time (timer events come up to 2 ms late, without adding up).
    void runProgram(std::int64_t endNs) {
        CorrectionState state;
        state.AppliedTweak = m_scenario.rate;
        state.LastPostTime = m_host.lastPostTime();
        state.CaptionSuffix = " ";
        const std::size_t before = m_clock.postings.size();
        std::int64_t nextTick = m_pc.oscillatorNs() + nsPerSecond;
        for (bool first = true;; first = false) {
            const std::int64_t at = m_pc.trueNsWhenOscillatorReads(
                timerEventAt(nextTick) + m_jitter.between(0, 2 * nsPerMs));
            if (at >= endNs) {
                break;
            }
            m_pc.advanceTo(std::max(at, m_pc.trueNs()));
            if (m_path == ClockPath::Reference) {
                state.CarriedMs = 0.0;
            }
            const std::uint32_t lastPostTick = state.LastPostTick;
            const std::size_t settings = m_clock.postings.size();
            runCorrectionTick(state, m_clock, m_host);
            // A posting whose move is no whole millisecond sets nothing and counts as made.
            if (state.LastPostTick != lastPostTick && m_clock.postings.size() == settings) {
                m_clock.postings.push_back({m_pc.trueNs(), 0, 0, 0, m_pc.errorNs(), false});
            }
            if (first && m_clock.postings.size() > before) {
                m_clock.postings.back().firstTick = true;
            }
            m_largestNs = std::max(m_largestNs, std::abs(m_pc.errorNs()));
            nextTick += nsPerSecond;
        }
        m_runs.push_back({before, m_clock.postings.size()});
    }

    // The oscillator's count when the timer event due at `due` comes (before its latency).
    std::int64_t timerEventAt(std::int64_t due) const {
        if (m_interruptNs == 0) {
            return due;
        }
        const std::int64_t uptime = due - m_pc.oscillatorNsWhenBootReads(0);
        return m_pc.oscillatorNsWhenBootReads((uptime + m_interruptNs - 1) / m_interruptNs *
                                              m_interruptNs);
    }

    Figures summarise(Figures figures) const {
        const auto& postings = m_clock.postings;
        if (postings.empty()) {
            throw std::runtime_error("the simulation made no posting");
        }
        figures.postings = static_cast<int>(postings.size());
        figures.failedPostings = m_host.failedPostings;
        figures.residualMs = toMs(postings.back().errorNs);
        figures.largestMs = toMs(m_largestNs);
        std::int64_t portShare = 0;
        std::int64_t largestPortError = 0;
        double rounding = 0.0;
        for (const Posting& posting : postings) {
            if (!posting.firstTick) {
                rounding += toMs(posting.askedNs) - m_scenario.rate;
            }
            const std::int64_t portError = posting.movedNs - posting.reportedNs;
            portShare += portError;
            if (std::abs(portError) > std::abs(largestPortError)) {
                largestPortError = portError;
            }
        }
        figures.portShareMs = toMs(portShare);
        figures.tickRoundingMs = rounding;
        figures.meanPortErrorMs = figures.portShareMs / static_cast<double>(postings.size());
        figures.largestPortErrorMs = toMs(largestPortError);

        std::int64_t gaps = 0;
        std::int64_t gapCount = 0;
        for (const auto& [first, end] : m_runs) {
            for (std::size_t i = first + 1; i < end; ++i) {
                gaps += postings[i].atNs - postings[i - 1].atNs;
                ++gapCount;
            }
        }
        figures.meanGapS =
            gapCount == 0 ? 0.0
                          : static_cast<double>(gaps) / static_cast<double>(gapCount * nsPerSecond);
        return figures;
    }

    const Scenario& m_scenario;
    ClockPath m_path;
    std::int64_t m_interruptNs;
    Jitter m_jitter;
    SimulatedPc m_pc;
    std::unique_ptr<ClockPort> m_port;
    ObservedClock m_clock;
    QuietTickHost m_host;
    std::int64_t m_largestNs = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_runs; // each run's postings, [first, end)
};

} // namespace

std::int64_t Timeline::shutdownNs() const {
    const std::int64_t runningNs = static_cast<std::int64_t>(days - downtimeDays) * nsPerDay;
    return runningNs / 3 / nsPerSecond * nsPerSecond;
}

Figures simulate(const Scenario& scenario, const Timeline& timeline, ClockPath path) {
    Run run(scenario, timeline, path);
    return run.simulate(timeline);
}

} // namespace horavell::bench
