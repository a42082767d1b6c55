#pragma once

#include "core/DateTime.h"

#include <cstdint>

namespace horavell {

// The bounds on what the program asks of the clock, in one place: the settings load, the
// correction tick and the Windows clock service all hold to these.

// The largest rate, in magnitude, that the program takes (ms per interval; a rate is added every
// 20 minutes). 50,000 ms per interval is an hour a day: ten times the slider's full scale (5000,
// six minutes a day) and some 400 times the drift of the worst PC crystal (100 ppm, 8.6 s a day,
// a rate of 120). Neither a calibration of a real clock nor time checks come anywhere near it, so
// a stored rate beyond it is a damaged value, refused at load like any other.
inline constexpr double MaxTweakMs = 50'000.0;

// A posting that would move the clock by more than this (in magnitude, ms) asks the user first.
// Ten minutes is what a clock twice as far off as the worst crystal (200 ppm, 17 s a day) needs
// after 34 days without a posting; a legitimate catch-up of a real drift stays below it, and a
// larger move is more likely a wrong rate or a wrong date than drift.
inline constexpr double UnaskedMoveLimitMs = 600'000.0;

// The largest move (in magnitude, ms) the program ever asks of the clock in one posting, even when
// the user has agreed to it: a week. The slider's full-scale rate catches up a little over six
// days in four years without a posting. A larger move is only offered to be skipped. The Windows
// clock service refuses any relative move beyond it.
inline constexpr double MaxMoveMs = 7.0 * static_cast<double>(msPerDay);

// No posting of the program's is older than the year of its first release, 2026 (local, as
// "Last date/time" holds it): the catch-up from an older one (a PC started with a dead
// clock battery and the date mended later, a damaged file) asks first.
inline constexpr DateTime FirstReleaseDate =
    static_cast<DateTime>(daysFromCivil(2026, 1, 1) - serialEpochDays);

} // namespace horavell
