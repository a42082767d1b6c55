#pragma once

#include "ports/HelpPort.h"

#include <cstdint>
#include <functional>
#include <string>

namespace horavell {

// Windows help. The help file the program names ("Horavell.hlp" beside the program) is shown
// with WinHelpA at its contents where it exists and the help viewer takes it (never on
// Windows 10 and later, which no longer include that viewer); otherwise the program's HTML
// manual (manual\index.html in the help file's folder) is opened with the desktop's default
// browser (ShellExecute). False only when neither opened.
class Win32Help : public HelpPort {
public:
    // The two ways of opening a file, each true when the viewer took it; the real ones are
    // WinHelpA with HELP_CONTENTS and ShellExecuteA's "open", both for the owner window.
    struct Viewers {
        std::function<bool(const std::string& helpFile)> winHelp;
        std::function<bool(const std::string& document)> browser;
    };

    // `owner` gives the window (an HWND) that the viewers belong to, when help is asked for.
    explicit Win32Help(std::function<std::uintptr_t()> owner);
    explicit Win32Help(Viewers viewers) : m_viewers(std::move(viewers)) {}

    bool showContents(const std::string& helpFile) override;

    // The HTML manual that stands in for the help file: manual\index.html in its folder.
    static std::string manualFor(const std::string& helpFile);

private:
    Viewers m_viewers;
};

} // namespace horavell
