#pragma once

#include <cstdint>
#include <string_view>

namespace horavell::bench {

// How the PC's hardware clock drifts while the PC is off, against its running clock.
enum class HardwareClock { LikeTheRunningClock, KeepsTime, TwiceAsFast };
// What the user does to measure the drift.
enum class CheckPlan {
    None,     // nothing: the calibration's rate alone
    HandWeek, // a time check a day for the first week, read to within half a second
    Precise,  // checks to within 20 ms (as a time server gives) every 30 to 40 hours
};

std::string_view hardwareClockName(HardwareClock clock);
std::string_view checkPlanName(CheckPlan plan);

struct NightsOffFigures {
    double residualMs = 0.0; // the clock's error right after the last posting
    double worstMs = 0.0;    // the largest error while the program runs, sampled every second
    double runTweak = 0.0;   // the rate in force at the end, ms per interval
    double offTweak = 0.0;   // the rate for the time off the checks measured (0: none)
    int checks = 0;
};

// A PC whose clock loses a second a day, on from 07:00 to 23:00 and off overnight, for `days`
// days; the program is started at log-on, two minutes after each boot, with the calibration's
// rate for "loses 1 second every 1 day" in force. The postings go through the Linux clock port;
// each setting writes the hardware clock, and each boot sets the clock from it. After each check
// from the second on, the user presses Use this rate and OK. The same seed gives the same run.
NightsOffFigures simulateNightsOff(HardwareClock hardware, CheckPlan plan, int days,
                                   std::uint64_t seed);

} // namespace horavell::bench
