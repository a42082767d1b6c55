#pragma once

namespace horavell {

class ClockPort;

// The clock the Windows program runs on: the system's in Horavell.exe, a recording stand-in in the
// end-to-end build. Each executable links exactly one definition.
ClockPort& programClock();

} // namespace horavell
