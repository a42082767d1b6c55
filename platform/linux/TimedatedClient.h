#pragma once

#include "platform/linux/TimeService.h"

#include <chrono>
#include <string>

namespace horavell {

// The time service of systemd, timedated, reached on the system bus
// (org.freedesktop.timedate1, method SetTime with relative true). The bus is the one that
// DBUS_SYSTEM_BUS_ADDRESS names, or the system's own when it is not set. timedated asks polkit
// whether the desktop user may set the time; the call allows polkit to prompt the user.
//
// The call does not block: each request has a connection of its own, and its setting's answer()
// reads what the bus has brought so far. Before SetTime the request reads timedated's NTP
// property (while automatic synchronisation is on, nothing is sent) and asks polkit, without a
// prompt, whether the setting will need the user's password. The answer names its trouble: a
// password asked for (the clock was moved), automatic time synchronisation (NTP) on, polkit
// denying the user, a time out of timedated's range, no service, no bus, or no answer within
// the timeout; each failure writes its reason to stderr, cut to maxTroubleDetail bytes.
class TimedatedClient : public TimeService {
public:
    // Long enough for the user to answer a polkit password prompt.
    static constexpr std::chrono::microseconds defaultTimeout = std::chrono::seconds(25);

    explicit TimedatedClient(std::chrono::microseconds timeout = defaultTimeout);

    std::unique_ptr<ClockSetting> setTimeRelative(std::int64_t microseconds) override;

    // Why the last answered request failed, as the D-Bus error's name and message; empty after
    // a success.
    const std::string& lastError() const { return m_lastError; }

private:
    class Request;
    void failed(const std::string& reason);

    std::chrono::microseconds m_timeout;
    std::string m_lastError;
};

} // namespace horavell
