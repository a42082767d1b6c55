#pragma once

#include "ports/OsVersionPort.h"

namespace horavell {

// The major version GetVersionExA reports. Without the program's manifest naming later systems,
// Windows 8.1 and later report 6.2; the program only asks whether it is 4 or more.
class Win32OsVersion : public OsVersionPort {
public:
    unsigned majorVersion() override;
};

} // namespace horavell
