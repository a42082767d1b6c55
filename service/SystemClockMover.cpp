// HoravellClock.exe's clock: the system's, moved by the Windows clock adapter's own road.
#include "platform/win32/Win32Clock.h"
#include "service/ClockMoverChoice.h"

namespace horavell {

namespace {

class SystemClockMover final : public ClockMover {
public:
    Result move(std::int64_t ms) override { return Win32Clock::moveSystemClock(ms); }
};

} // namespace

ClockMover& serviceClockMover() {
    static SystemClockMover mover;
    return mover;
}

} // namespace horavell
