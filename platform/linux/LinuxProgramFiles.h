#pragma once

#include "ports/ProgramFilesPort.h"

namespace horavell {

// The program file and the settings directory on Linux, where an installed program's own
// directory is not writable.
class LinuxProgramFiles : public ProgramFilesPort {
public:
    // The target of /proc/self/exe; empty when the system does not give it.
    std::string programFilePath() override;
    std::string directorySeparators() override;
    // $XDG_CONFIG_HOME/horavell/, or ~/.config/horavell/ when that variable is unset, empty or
    // not an absolute path (it is then to be ignored). The home directory is $HOME when that is
    // an absolute path, else the user's entry in the password database; without either, the
    // settings stay in the program's own directory.
    std::string settingsDirectory(const std::string& programDir) override;
};

} // namespace horavell
