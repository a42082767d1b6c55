#include "app/win32/ProgramClock.h"

#include "platform/win32/Win32Clock.h"

namespace horavell {

ClockPort& programClock() {
    static Win32Clock clock;
    return clock;
}

} // namespace horavell
