#pragma once

#include "ports/HelpPort.h"

#include <string>
#include <vector>

namespace horavell {

// The program's help on Linux: its HTML manual, opened with the desktop's document opener
// (xdg-open, found on PATH). The help file the program names ("Horavell.hlp" in the program's
// directory) only says where the program is: the manual is looked for, in order, at the
// installed place relative to that directory (../share/doc/horavell/manual/index.html for a
// program in bin/), then at the given fallbacks. Opening returns once the opener has started.
// False when no manual is found, when there is no xdg-open on PATH, or it could not be started.
class DesktopHelp : public HelpPort {
public:
    // By default the fallback is the installed manual of the configured prefix, and for a debug
    // build also the manual in the source tree the program was built from.
    DesktopHelp();
    explicit DesktopHelp(std::vector<std::string> fallbackManuals);

    bool showContents(const std::string& helpFile) override;

    // The manual that showContents opens for that help file; empty when there is none.
    std::string manualFor(const std::string& helpFile) const;
    // Where the installed manual's folder lies seen from the installed program's directory.
    static std::string manualFromProgramDir();

private:
    std::vector<std::string> m_fallbacks;
};

} // namespace horavell
