#include "platform/win32/Win32Help.h"

#include <windows.h>

namespace horavell {

bool Win32Help::showContents(const std::string& helpFile) {
    return WinHelpA(reinterpret_cast<HWND>(m_owner()), helpFile.c_str(), HELP_CONTENTS, 0) != FALSE;
}

} // namespace horavell
