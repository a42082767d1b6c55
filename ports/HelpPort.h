#pragma once

#include <string>

namespace horavell {

// The system's help viewer, a window of its own that the program does not wait for. Opening may
// wait a few seconds at most for the verdict of the program that starts it (the desktop's
// opener), the program's events going on meanwhile.
class HelpPort {
public:
    virtual ~HelpPort() = default;

    // Opens helpFile (a full path) at its contents topic: WinHelpA with HELP_CONTENTS on
    // Windows, the desktop's document opener on Linux. False when the viewer could not be
    // started or refused the file.
    virtual bool showContents(const std::string& helpFile) = 0;
};

} // namespace horavell
