#pragma once

#include "core/Correction.h"

#include <cstdint>
#include <ostream>

namespace horavell::test {

// The five calibration entries of a CorrectionState, compared and printed as one.
struct Calibration {
    bool loses;
    std::int32_t drift;
    bool seconds;
    std::int32_t period;
    bool days;
    bool operator==(const Calibration&) const = default;
};

// What a new state holds and Reset puts back: loses 0 seconds every 1 day.
inline constexpr Calibration DefaultCalibration{true, 0, true, 1, true};

inline Calibration calibrationOf(const CorrectionState& state) {
    return {state.CalibLoses, state.CalibDrift, state.CalibSeconds, state.CalibPeriod,
            state.CalibDays};
}

inline void setCalibration(CorrectionState& state, const Calibration& c) {
    state.CalibLoses = c.loses;
    state.CalibDrift = c.drift;
    state.CalibSeconds = c.seconds;
    state.CalibPeriod = c.period;
    state.CalibDays = c.days;
}

// Entries of any record with these five fields, read as the dialog's sentence: "loses 5 s every
// 1 day(s)".
std::ostream& printCalibration(std::ostream& out, const auto& c) {
    return out << (c.loses ? "loses " : "gains ") << c.drift << (c.seconds ? " s" : " min")
               << " every " << c.period << (c.days ? " day(s)" : " week(s)");
}

inline std::ostream& operator<<(std::ostream& out, const Calibration& c) {
    return printCalibration(out, c);
}

} // namespace horavell::test
