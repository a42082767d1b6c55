#pragma once

#include <cstdint>
#include <string>

namespace horavell::bench {

// A drift as the user tells it to the calibration dialog: "My computer clock" loses or gains
// `drift` second(s) or minute(s) "every" `period` day(s) or week(s).
struct CalibrationEntry {
    bool loses = true;
    std::int32_t drift = 0;
    bool seconds = true;
    std::int32_t period = 1;
    bool days = true;
};

std::string describe(const CalibrationEntry& entry);

// The rate in force (ms per interval) once the user has entered `entry` in the calibration
// dialog and pressed OK there and in the main window: the program run from its entry on the
// headless window library and fake ports, driven as a user drives it, the rate read back from
// its settings file after Exit.
double interfaceRate(const CalibrationEntry& entry);

// The rate in force once the user has dragged the main window's slider to `position` and pressed
// OK, found the same way.
double sliderRate(int position);

// The rate in force once the user has noted `checks` time checks a day apart in the time-check
// dialog on a PC whose clock drifts by `drift` (see SimulatedPc) with no rate in force, each
// check's moment taken within half a second of the true one (pressing Note as the reference
// shows the typed second), pressed Use this rate and OK. The same seed gives the same checks.
double timeChecksRate(double drift, int checks, std::uint64_t seed);

// The same with `checks` checks a day apart made with a time server (the dialog's button), each
// answer's way back taking between none and all of a 40 ms round trip.
double serverChecksRate(double drift, int checks, std::uint64_t seed);

} // namespace horavell::bench
