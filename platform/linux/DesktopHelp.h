#pragma once

#include "ports/HelpPort.h"

#include <chrono>
#include <string>
#include <vector>

namespace horavell {

// The program's help on Linux: its HTML manual, opened with the desktop's document opener
// (xdg-open, found on PATH). The help file the program names ("Horavell.hlp" in the program's
// directory) only says where the program is: the manual is looked for, in order, at the
// installed place relative to that directory (../share/doc/horavell/manual/index.html for a
// program in bin/), then at the given fallbacks. False when no manual is found, when there is no
// xdg-open on PATH, when it could not be started, or when it ended with a failure (no viewer for
// the manual: xdg-open exits non-zero). Opening waits for the opener's answer, the events of the
// program going on meanwhile, for at most `openerPatience`: an opener still running by then is
// showing the manual itself and is left to run.
class DesktopHelp : public HelpPort {
public:
    // By default the fallback is the installed manual of the configured prefix, and for a debug
    // build also the manual in the source tree the program was built from.
    DesktopHelp();
    explicit DesktopHelp(std::vector<std::string> fallbackManuals,
                         std::chrono::milliseconds openerPatience = std::chrono::seconds(5));

    bool showContents(const std::string& helpFile) override;

    // The manual that showContents opens for that help file; empty when there is none.
    std::string manualFor(const std::string& helpFile) const;
    // Where the installed manual's folder lies seen from the installed program's directory.
    static std::string manualFromProgramDir();

private:
    std::vector<std::string> m_fallbacks;
    std::chrono::milliseconds m_patience;
};

} // namespace horavell
