#pragma once

#include <windows.h>

namespace horavell {

// The rights the service keeps of LOCAL SERVICE's: "Change the system time" and "Bypass traverse
// checking", as the list the service manager takes (each name ends in a NUL, the list in two).
extern const wchar_t clockServicePrivileges[];

// Installs this executable as the clock service, as the installer does (it needs an
// administrator): LOCAL SERVICE, started automatically, its rights trimmed to the two above, a
// service SID of its own, restarted a minute after a failure, its event-log source registered,
// then started. A Windows error code; 0 when all of it was done.
DWORD installClockService();

// Stops the service, removes it and its event-log source. 0 when done or when it was not
// installed.
DWORD uninstallClockService();

} // namespace horavell
