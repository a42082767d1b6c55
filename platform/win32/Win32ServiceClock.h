#pragma once

#include "ports/ClockPort.h"

#include <cstdint>
#include <string>

namespace horavell {

// The name under which the clock service is installed, and its pipe.
inline constexpr char clockServiceName[] = "HoravellClock";
inline constexpr char clockServicePipe[] = "\\\\.\\pipe\\HoravellClock";

// The clock of the Windows program: readings from `own`; settings through the Horavell clock
// service where it is installed and running, else through `own` (the process's own right to set
// the clock, as a portable copy or a machine without the service has it).
//
// A setting through the service is answered later, without blocking: the request goes to the
// service's pipe only once the pipe's server process is the service's own process (as the
// service manager names it), and the answer is its move. Not set when the service refuses
// (too large a move, over its budget over time), fails, answers nothing within 5 s, or the
// pipe's server is another process; the answer's trouble and detail then say which. Where the
// service is installed but not running, the program's own road is taken, and its lack of the
// right is told as the stopped service.
class Win32ServiceClock : public ClockPort {
public:
    explicit Win32ServiceClock(ClockPort& own) : m_own(own) {}

    ClockReading GetSystemTime() override { return m_own.GetSystemTime(); }
    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override;
    SystemTime GetLocalTime() override { return m_own.GetLocalTime(); }
    std::uint32_t GetTickCount() override { return m_own.GetTickCount(); }

private:
    ClockPort& m_own;
};

} // namespace horavell
