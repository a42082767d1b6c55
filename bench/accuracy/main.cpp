// How exactly the program's postings land: the correction tick run once a second over a month
// of simulated time on a drifting PC, its settings going through each platform's clock port.
//
//   bench_accuracy [--days N] [--downtime D] [--seed S]

#include "bench/accuracy/InterfaceRate.h"
#include "bench/accuracy/NightsOff.h"
#include "bench/accuracy/Simulation.h"
#include "core/Correction.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string_view>
#include <utility>
#include <vector>

using namespace horavell;
using namespace horavell::bench;

namespace {

constexpr ClockPath paths[] = {ClockPath::Reference, ClockPath::Linux, ClockPath::Windows,
                               ClockPath::WindowsBefore8};

// A PC that drifts steadily, and the rate the user puts in force for it through the program's
// windows.
Scenario calibrated(std::string name, double drift, const CalibrationEntry& entry) {
    return {std::move(name), drift, interfaceRate(entry),
            "calibration dialog \"" + describe(entry) + "\", OK, OK"};
}

std::vector<Scenario> scenarios(std::uint64_t seed) {
    const double ppm = 1e-6;
    // 78 ppm is 47.2 s a week: the user enters the whole seconds a week they observed.
    return {
        calibrated("keeps time (what the postings alone do)", 0.0, {true, 0, true, 1, true}),
        calibrated("loses 1 s a day", -1.0 / 86'400, {true, 1, true, 1, true}),
        {"loses 1 s a day, the slider's nearest whole rate", -1.0 / 86'400, sliderRate(14),
         "the slider dragged to 14, OK"},
        calibrated("loses 9 s a day (a whole millisecond per interval)", -9.0 / 86'400,
                   {true, 9, true, 1, true}),
        calibrated("gains 78 ppm (a typical crystal)", 78 * ppm, {false, 47, true, 1, false}),
        {"gains 78 ppm, its rate from a week of time checks", 78 * ppm,
         timeChecksRate(78 * ppm, 8, seed),
         "the time-check dialog, a check a day for a week each read within half a second, Use "
         "this rate, OK"},
        {"gains 78 ppm, its rate from two time server checks a day apart", 78 * ppm,
         serverChecksRate(78 * ppm, 2, seed),
         "the time-check dialog, a check with a time server (within 20 ms) on two days, Use this "
         "rate, OK"},
    };
}

int numberArgument(std::string_view flag, const char* text, int low, int high) {
    int value = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || value < low || value > high) {
        std::fprintf(stderr, "bench_accuracy: %.*s takes a whole number from %d to %d\n",
                     static_cast<int>(flag.size()), flag.data(), low, high);
        std::exit(2);
    }
    return value;
}

Timeline parseArguments(int argc, char** argv) {
    Timeline timeline;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag(argv[i]);
        if (i + 1 == argc) {
            std::fprintf(stderr, "usage: bench_accuracy [--days N] [--downtime D] [--seed S]\n");
            std::exit(2);
        }
        const char* value = argv[++i];
        if (flag == "--days") {
            timeline.days = numberArgument(flag, value, 2, 3650);
        } else if (flag == "--downtime") {
            timeline.downtimeDays = numberArgument(flag, value, 0, 3650);
        } else if (flag == "--seed") {
            timeline.seed = static_cast<std::uint64_t>(numberArgument(flag, value, 0, 1 << 30));
        } else {
            std::fprintf(stderr, "bench_accuracy: unknown flag %s\n", argv[i - 1]);
            std::exit(2);
        }
    }
    if (timeline.days - timeline.downtimeDays < 1) {
        std::fprintf(stderr, "bench_accuracy: the PC must run for a day at least\n");
        std::exit(2);
    }
    return timeline;
}

void printScenario(const Scenario& scenario, const std::vector<Figures>& figures) {
    std::printf("\n%s\n  drift %+.3f ppm (%+.1f ms a day); set by %s:\n  rate in force "
                "%.6f ms per interval\n",
                scenario.name.c_str(), scenario.drift * 1e6, scenario.drift * 86'400'000.0,
                scenario.setBy.c_str(), scenario.rate);
    std::printf("  %-26s %12s %8s %10s %10s %13s %13s %13s\n", "path", "residual ms", "to ref.",
                "end ms", "worst ms", "mean/post ms", "worst/post ms", "port part ms");
    const Figures& reference = figures.front();
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figures& f = figures[i];
        const std::string_view name = clockPathName(paths[i]);
        // A reference that ends exactly right (no posting set anything) has no ratio.
        char ratio[16] = "-";
        if (reference.residualMs != 0.0) {
            std::snprintf(ratio, sizeof ratio, "%.4f", f.residualMs / reference.residualMs);
        }
        std::printf("  %-26.*s %+12.3f %8s %+10.3f %10.3f %+13.4f %+13.4f %+13.3f\n",
                    static_cast<int>(name.size()), name.data(), f.residualMs, ratio, f.endMs,
                    f.largestMs, f.meanPortErrorMs, f.largestPortErrorMs, f.portShareMs);
        if (f.failedPostings != 0) {
            std::printf("  (%d postings failed)\n", f.failedPostings);
        }
    }
    // The Linux port moves the clock by exactly what the tick asks: its figures show the tick's
    // own part alone.
    const Figures& linux = figures[1];
    const double tickPart = linux.residualMs - linux.portShareMs;
    std::printf("  %d postings, %.3f s apart on average. The tick's own part of the residual, the "
                "same on every path:\n  %+.3f ms, of which %+.3f ms the regular postings added "
                "beyond one interval's rate each (the\n  rate for the time past 20 minutes, and "
                "the roundings) and %+.3f ms from the rest (the catch-up).\n  After the PC was "
                "off the clock was %+.1f ms out; the catch-up moved it %+.1f ms.\n",
                linux.postings, linux.meanGapS, tickPart, linux.tickRoundingMs,
                tickPart - linux.tickRoundingMs, linux.errorBeforeCatchUpMs, linux.catchUpMs);
}

// The PC switched off every night, the program started at log-on: each kind of hardware clock
// with each way of checking the drift.
void printNightsOff(const Timeline& timeline) {
    constexpr HardwareClock clocks[] = {HardwareClock::LikeTheRunningClock,
                                        HardwareClock::KeepsTime, HardwareClock::TwiceAsFast};
    constexpr CheckPlan plans[] = {CheckPlan::None, CheckPlan::HandWeek, CheckPlan::Precise};
    std::vector<std::future<NightsOffFigures>> runs;
    for (HardwareClock clock : clocks) {
        for (CheckPlan plan : plans) {
            runs.push_back(std::async(std::launch::async, [clock, plan, &timeline] {
                return simulateNightsOff(clock, plan, timeline.days, timeline.seed);
            }));
        }
    }
    std::printf("\nOff every night: a PC that loses 1 s a day while running, on 07:00 to 23:00 for "
                "%d days, the program\nstarted at log-on (2 min after each boot), the rate for "
                "\"loses 1 second every 1 day\" in force;\neach setting writes the hardware "
                "clock, each boot sets the clock from it (Linux port).\n",
                timeline.days);
    std::printf("  %-30s %-40s %12s %9s %9s %9s %6s\n", "hardware clock while off", "checks",
                "residual ms", "worst ms", "run rate", "off rate", "checks");
    std::size_t i = 0;
    for (HardwareClock clock : clocks) {
        for (CheckPlan plan : plans) {
            const NightsOffFigures f = runs[i++].get();
            const std::string_view clockName = hardwareClockName(clock);
            const std::string_view planName = checkPlanName(plan);
            std::printf("  %-30.*s %-40.*s %+12.1f %9.1f %9.3f %9.3f %6d\n",
                        static_cast<int>(clockName.size()), clockName.data(),
                        static_cast<int>(planName.size()), planName.data(), f.residualMs, f.worstMs,
                        f.runTweak, f.offTweak, f.checks);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const Timeline timeline = parseArguments(argc, argv);
    // Local time is UTC, on every path: the catch-up then counts true intervals.
    setenv("TZ", "UTC0", 1);

    std::printf("Horavell accuracy: %d days simulated to the nanosecond, seed %llu. The program "
                "runs from the start;\nthe tick count wraps %.0f h in; on day %.2f the PC goes "
                "off for %d days, boots, and the program is\nstarted %.0f min later. Timer events "
                "0-2 ms late, reading to setting 200-600 us, the time service\n300-900 us.\n",
                timeline.days, static_cast<unsigned long long>(timeline.seed),
                static_cast<double>(timeline.wrapAfterNs) / 3600e9,
                static_cast<double>(timeline.shutdownNs()) / static_cast<double>(nsPerDay),
                timeline.downtimeDays, static_cast<double>(timeline.restartAfterBootNs) / 60e9);
    std::printf("residual: the clock's error right after the last posting (positive: ahead), and "
                "its ratio to the\nreference's; end: the error when the simulated time ends; "
                "worst: the largest error while the\nprogram runs, sampled every second (the "
                "peak before each posting); per post: how\nfar the setting moved the clock beyond "
                "what the port's answer said (the tick carries what\nthe answer says was "
                "dropped); port part: that, summed.\n"
                "The reference is the plain design: read to the millisecond, add the rate, round "
                "that posting alone,\nset the absolute time, carry nothing.\n");

    const std::vector<Scenario> all = scenarios(timeline.seed);
    std::vector<std::vector<std::future<Figures>>> runs(all.size());
    for (std::size_t s = 0; s < all.size(); ++s) {
        for (ClockPath path : paths) {
            runs[s].push_back(std::async(std::launch::async, [&all, s, &timeline, path] {
                return simulate(all[s], timeline, path);
            }));
        }
    }
    for (std::size_t s = 0; s < all.size(); ++s) {
        std::vector<Figures> figures;
        for (auto& run : runs[s]) {
            figures.push_back(run.get());
        }
        printScenario(all[s], figures);
    }
    printNightsOff(timeline);
    return 0;
}
