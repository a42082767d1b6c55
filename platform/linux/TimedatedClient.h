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
// timedated refuses when automatic time synchronisation (NTP) is on, when polkit denies the
// user, or for a time out of its range; a missing service or bus, or no answer within the
// timeout, fails as well. Each refusal returns false and writes the service's reason to stderr.
class TimedatedClient : public TimeService {
public:
    // Long enough for the user to answer a polkit password prompt.
    static constexpr std::chrono::microseconds defaultTimeout = std::chrono::seconds(25);

    explicit TimedatedClient(std::chrono::microseconds timeout = defaultTimeout);

    bool setTimeRelative(std::int64_t microseconds) override;

    // Why the last call failed, as the D-Bus error's name and message; empty after a success.
    const std::string& lastError() const { return m_lastError; }

private:
    std::chrono::microseconds m_timeout;
    std::string m_lastError;
};

} // namespace horavell
