#pragma once

#include <string>

namespace horavell {

// The system's help viewer. Opening returns at once; the viewer is a window of its own that the
// program does not wait for.
class HelpPort {
public:
    virtual ~HelpPort() = default;

    // Opens helpFile (a full path) at its contents topic: WinHelpA with HELP_CONTENTS on
    // Windows, the desktop's document opener on Linux. False when the viewer could not be
    // started or refused the file.
    virtual bool showContents(const std::string& helpFile) = 0;
};

} // namespace horavell
