#pragma once

#include "ports/InstancePort.h"

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace horavell {

// One running copy per settings file on Linux. The claim is an exclusive flock(2) on a lock file
// beside the settings file (".Horavell.ini.lock" for "Horavell.ini", readable and writable by
// its owner only), held on an open descriptor for the whole run: the kernel lets go of it when
// the process ends in any way, so a copy that was killed never blocks the next start, and the
// lock file is left in place for the next run. The copy holding the lock listens on a socket in
// the abstract namespace named for this user and the lock file (its device and inode), so that
// every path to the same lock file meets the same copy; a later start connects to it, which asks
// it to come up, and is then told no. Only a connection from a process of the same user counts.
// A lock file that cannot be made or locked (a folder that cannot be written, a file system
// without locks) leaves the program unguarded rather than never starting.
class LinuxInstance : public InstancePort {
public:
    LinuxInstance();
    ~LinuxInstance() override;
    LinuxInstance(const LinuxInstance&) = delete;
    LinuxInstance& operator=(const LinuxInstance&) = delete;

    bool claim(const std::string& settingsPath, std::function<void()> showRequested) override;

private:
    void acceptRequest();

    int m_lock = -1;     // the lock file, locked while this copy runs
    int m_listener = -1; // the socket later starts connect to
    std::unique_ptr<QSocketNotifier> m_requests;
    std::function<void()> m_showRequested;
};

} // namespace horavell
