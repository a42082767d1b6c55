#pragma once

#include <string>

namespace horavell {

// Where the program file is, and where its settings file goes.
class ProgramFilesPort {
public:
    virtual ~ProgramFilesPort() = default;

    // The full path of the running program file, as the system reports it
    // ("C:\Tools\clock.exe", "/usr/bin/horavell"); empty when the system cannot say.
    virtual std::string programFilePath() = 0;

    // The characters that end a directory name in such a path: "\\:" on Windows, "/" on Linux.
    virtual std::string directorySeparators() = 0;

    // The directory that holds "Horavell.ini", ending in a separator, given the program's own
    // directory: that directory itself on Windows; $XDG_CONFIG_HOME/horavell/ on Linux, since
    // an installed program's directory is not writable there. Without any such directory it is
    // `programDir`. Never fails: the settings operations report a file they cannot write.
    virtual std::string settingsDirectory(const std::string& programDir) = 0;
};

} // namespace horavell
