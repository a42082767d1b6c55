#include "platform/win32/Win32Shell.h"

#include <cstddef>
#include <cstring>

// <shellapi.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace horavell {

// The shell reads only the members the record's size announces: up to the tip, 88 bytes on a
// 32-bit system.
static_assert(offsetof(NOTIFYICONDATAA, szTip) + sizeof(NotifyIconData::szTip) ==
              NOTIFYICONDATAA_V1_SIZE);
static_assert(sizeof(void*) != 4 || NOTIFYICONDATAA_V1_SIZE == 88);
static_assert(static_cast<std::uint32_t>(ShellMessage::Add) == NIM_ADD &&
              static_cast<std::uint32_t>(ShellMessage::Modify) == NIM_MODIFY &&
              static_cast<std::uint32_t>(ShellMessage::Delete) == NIM_DELETE);
static_assert(NotifyIconFlags::Message == NIF_MESSAGE && NotifyIconFlags::Icon == NIF_ICON &&
              NotifyIconFlags::Tip == NIF_TIP);

bool Win32Shell::notifyIcon(ShellMessage message, const NotifyIconData& data) {
    NOTIFYICONDATAA record{};
    record.cbSize = data.cbSize;
    record.hWnd = reinterpret_cast<HWND>(data.hWnd);
    record.uID = data.uID;
    record.uFlags = data.uFlags;
    record.uCallbackMessage = data.uCallbackMessage;
    record.hIcon = reinterpret_cast<HICON>(data.hIcon);
    std::memcpy(record.szTip, data.szTip, sizeof data.szTip);
    record.szTip[sizeof data.szTip - 1] = '\0';
    return Shell_NotifyIconA(static_cast<DWORD>(message), &record) != FALSE;
}

} // namespace horavell
