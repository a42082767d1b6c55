#include "app/win32/ProgramClock.h"

#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32ServiceClock.h"

namespace horavell {

ClockPort& programClock() {
    static Win32Clock own;
    static Win32ServiceClock clock(own);
    return clock;
}

} // namespace horavell
