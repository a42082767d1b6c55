#pragma once

#include "platform/win32/ClockCorrection.h"
#include "ports/ClockPort.h"

namespace horavell {

// The Windows clock: GetSystemTime, GetLocalTime and GetTickCount as they are, and a setting of
// the clock that keeps the time passed since its reading (see clockTarget). SetSystemTime is
// synchronous and quick, so every setting is answered at once.
class Win32Clock : public ClockPort {
public:
    ClockReading GetSystemTime() override;
    // Sets the clock to the fresh precise reading (GetSystemTimePreciseAsFileTime where the
    // system has it, else GetSystemTimeAsFileTime) moved by `utc` minus `reading.utc`, rounded
    // to the millisecond; the answer's movedMs is that move, rounding included. The process
    // token's right to set the clock (SE_SYSTEMTIME_NAME) is enabled first. Not set when the
    // account does not hold that right (trouble NoRight), a record is not a valid date and time,
    // or SetSystemTime fails (Rejected, with the system's error).
    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override;
    SystemTime GetLocalTime() override;
    std::uint32_t GetTickCount() override;

    // Moves the system clock by `ms` milliseconds from the fresh precise reading, rounded to the
    // millisecond, with the process's own right to set the clock (enabled first). The road of
    // SetSystemTime above and of the clock service. Not moved, with ERROR_PRIVILEGE_NOT_HELD,
    // when the process token lacks the right.
    static ClockMoveResult moveSystemClock(std::int64_t ms);
};

} // namespace horavell
