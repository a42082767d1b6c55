#include "platform/win32/Win32Help.h"

#include "platform/win32/Win32OsVersion.h"

// <shellapi.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace horavell {

namespace {

bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

Win32Help::Win32Help(std::function<std::uintptr_t()> owner)
    : m_viewers{[owner](const std::string& helpFile) {
                    // Windows 10 and later no longer include the viewer of such files; the
                    // manual stands in for them there.
                    if (Win32OsVersion().majorVersion() >= 10)
                        return false;
                    return WinHelpA(reinterpret_cast<HWND>(owner()), helpFile.c_str(),
                                    HELP_CONTENTS, 0) != FALSE;
                },
                [owner](const std::string& document) {
                    // Above 32 is success; the browser is a process of its own.
                    const HINSTANCE result =
                        ShellExecuteA(reinterpret_cast<HWND>(owner()), "open", document.c_str(),
                                      nullptr, nullptr, SW_SHOWNORMAL);
                    return reinterpret_cast<INT_PTR>(result) > 32;
                }} {}

std::string Win32Help::manualFor(const std::string& helpFile) {
    const std::string::size_type separator = helpFile.find_last_of("\\/:");
    const std::string folder =
        separator == std::string::npos ? std::string() : helpFile.substr(0, separator + 1);
    return folder + "manual\\index.html";
}

bool Win32Help::showContents(const std::string& helpFile) {
    if (isFile(helpFile) && m_viewers.winHelp(helpFile))
        return true;
    const std::string manual = manualFor(helpFile);
    return isFile(manual) && m_viewers.browser(manual);
}

} // namespace horavell
