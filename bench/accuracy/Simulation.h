#pragma once

#include "bench/accuracy/ClockPaths.h"

#include <cstdint>
#include <string>

namespace horavell::bench {

// A PC and the rate in force that is meant to correct it.
struct Scenario {
    std::string name;
    double drift = 0.0; // the oscillator's rate error (see SimulatedPc)
    double rate = 0.0;  // AppliedTweak, ms per interval
    std::string setBy;  // how the user put the rate in force
};

// What happens over the simulated time: the program runs from the start, the PC goes off for
// `downtimeDays`, boots, and the program is started again `restartAfterBootNs` after the boot,
// late enough for its first tick to post the catch-up. The first run starts with the tick
// count `wrapAfterNs` short of its wrap.
struct Timeline {
    int days = 30;
    int downtimeDays = 3;
    std::int64_t restartAfterBootNs = 30 * 60 * nsPerSecond;
    std::int64_t wrapAfterNs = 2 * 3600 * nsPerSecond;
    std::uint64_t seed = 1;

    // When the first run ends: a third of the running time, on a whole second.
    std::int64_t shutdownNs() const;
};

struct Figures {
    int postings = 0;         // postings that set the clock, the catch-up included
    int failedPostings = 0;   // postings that showed the failure message (none expected)
    double residualMs = 0.0;  // the clock's error right after the last posting
    double endMs = 0.0;       // the clock's error when the simulated time ends
    double largestMs = 0.0;   // the worst error while the program runs, sampled at every tick (so
                              // the sawtooth's peak just before each posting counts)
    double portShareMs = 0.0; // what the port added to the moves the tick asked for, summed
    double meanPortErrorMs = 0.0;      // the same, per posting
    double largestPortErrorMs = 0.0;   // the same, the largest in magnitude
    double tickRoundingMs = 0.0;       // the regular postings' moves less the rate, summed
    double catchUpMs = 0.0;            // how far the catch-up moved the clock
    double errorBeforeCatchUpMs = 0.0; // the clock's error when the second run started
    double meanGapS = 0.0;             // true seconds between two postings of a run, on average
};

// Runs the program's correction tick once a second over `timeline` on a PC of `scenario`, its
// postings going through `path`. The same timeline and scenario give the same figures. On the
// reference path each posting is rounded to the millisecond on its own, as the plain design
// does; the other paths carry what the rounding drops into the next posting, as the program does.
Figures simulate(const Scenario& scenario, const Timeline& timeline, ClockPath path);

} // namespace horavell::bench
