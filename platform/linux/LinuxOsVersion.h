#pragma once

#include "ports/OsVersionPort.h"

namespace horavell {

// Every Linux desktop the program runs on may have a notification area (XEmbed or
// StatusNotifierItem), so the system counts as a Windows of today's: 10. Whether a tray is
// running right now is the shell port's answer to each add.
class LinuxOsVersion : public OsVersionPort {
public:
    unsigned majorVersion() override { return 10; }
};

} // namespace horavell
