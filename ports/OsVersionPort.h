#pragma once

namespace horavell {

// The operating system's version, as GetVersionExA reports it. The notification area exists from
// major version 4 on; a port for a system that always has a tray service reports 4 or more.
class OsVersionPort {
public:
    virtual ~OsVersionPort() = default;

    // The major version number (4 for Windows 95 and NT 4, 5 for 2000 and XP, 6 and 10 later);
    // 0 when the version could not be read.
    virtual unsigned majorVersion() = 0;
};

} // namespace horavell
