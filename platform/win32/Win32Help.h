#pragma once

#include "ports/HelpPort.h"

#include <cstdint>
#include <functional>

namespace horavell {

// Windows help: WinHelpA with HELP_CONTENTS, for a window of the program that the viewer keeps
// track of (the help closes with the program).
class Win32Help : public HelpPort {
public:
    // `owner` gives the window (an HWND) when help is asked for.
    explicit Win32Help(std::function<std::uintptr_t()> owner) : m_owner(std::move(owner)) {}

    bool showContents(const std::string& helpFile) override;

private:
    std::function<std::uintptr_t()> m_owner;
};

} // namespace horavell
