#pragma once

namespace horavell {

class ClockPort;

// The clock the Windows program runs on: the system's in Horavell.exe, a recording stand-in in the
// end-to-end build, set through the clock service where it runs and else by the program itself.
// Each executable links exactly one definition.
ClockPort& programClock();

} // namespace horavell
