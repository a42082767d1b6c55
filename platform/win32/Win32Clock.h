#pragma once

#include "platform/win32/ClockCorrection.h"
#include "ports/ClockPort.h"

namespace horavell {

// The Windows clock: GetSystemTime, GetLocalTime and GetTickCount as they are, and a setting of
// the clock that keeps the time passed since the last reading (see RelativeClockSetting).
class Win32Clock : public ClockPort {
public:
    SystemTime GetSystemTime() override;
    // Sets the clock to the fresh precise reading (GetSystemTimePreciseAsFileTime where the
    // system has it, else GetSystemTimeAsFileTime) moved by `utc` minus the record the last
    // GetSystemTime returned and by what the last setting's rounding dropped, rounded to the
    // millisecond; without an earlier reading, to `utc` itself. The process token's right to set
    // the clock (SE_SYSTEMTIME_NAME) is enabled first.
    // False when the account does not hold that right, the record is not a valid date and time,
    // or SetSystemTime fails.
    bool SetSystemTime(const SystemTime& utc) override;
    SystemTime GetLocalTime() override;
    std::uint32_t GetTickCount() override;

private:
    RelativeClockSetting m_setting;
};

} // namespace horavell
