#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace horavell {

// The requests of the shell's notification-area service (NIM_ADD, NIM_MODIFY, NIM_DELETE). The
// names differ from the system's own because <shellapi.h> defines those as macros.
enum class ShellMessage : std::uint32_t {
    Add = 0,    // put the icon the record names into the notification area
    Modify = 1, // change its icon, tip or callback
    Delete = 2, // take it away
};

// The members of the record that a request carries (NIF_MESSAGE, NIF_ICON, NIF_TIP).
namespace NotifyIconFlags {
constexpr std::uint32_t Message = 1; // uCallbackMessage is set
constexpr std::uint32_t Icon = 2;    // hIcon is set
constexpr std::uint32_t Tip = 4;     // szTip is set
} // namespace NotifyIconFlags

// The record sent with every request: the members of the ANSI NOTIFYICONDATA of the first
// shells, in their order. On a 32-bit target it has that record's layout, 88 bytes; where handles
// are 64 bits wide (the Linux build) they and the padding make it larger, and cbSize still says 88
// since it states the layout of the record to the shell, not this struct's size. A port maps it to
// whatever its service takes.
struct NotifyIconData {
    std::uint32_t cbSize = 0;
    std::uintptr_t hWnd = 0; // the window that receives the callback messages
    std::uint32_t uID = 0;   // the icon's identifier among that window's icons
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0; // sent to hWnd; lParam carries the mouse message
    std::uintptr_t hIcon = 0;           // the system icon handle (an Icon's Handle)
    char szTip[64] = {};                // tooltip text, ANSI, zero-terminated
};
static_assert(sizeof(void*) != 4 || sizeof(NotifyIconData) == 88,
              "on a 32-bit target the record has the layout of the ANSI NOTIFYICONDATA");

// The mouse messages that a callback message carries in lParam, numbered as Windows numbers them
// (WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP); a shell may send others as well.
namespace TrayMouseMessage {
constexpr std::intptr_t LeftButtonUp = 514;
constexpr std::intptr_t LeftButtonDoubleClick = 515;
constexpr std::intptr_t RightButtonUp = 517;
constexpr std::intptr_t MiddleButtonUp = 520;
} // namespace TrayMouseMessage

// The message a notification area that draws the icon's menu itself sends to the record's window
// when the user chose an item there (WM_COMMAND): wParam is the item's index in the menu that
// setMenu last gave, lParam 0.
constexpr std::uint32_t ShellMenuCommand = 273;

// One item of the icon's menu as a notification area draws it: "&" marks the letter that chooses
// it; a checkable item stands for an option and shows a check box, ticked while checked.
struct ShellMenuItem {
    std::string caption;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    bool operator==(const ShellMenuItem&) const = default;
};

// A point on the screen, in pixels from its top left corner.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The shell's notification area (Shell_NotifyIconA on Windows, the desktop's tray on Linux).
// Callback messages come back to the record's window as messages to a message window of the
// window library, on the user-interface thread: uCallbackMessage with wParam the icon's
// identifier and lParam one of the mouse messages above, or another.
class ShellNotifyPort {
public:
    virtual ~ShellNotifyPort() = default;

    // Sends one request with the record. True when the shell carried it out; false when it
    // refused, for an add: the icon was not added (no notification area running, no resources).
    // A modify or delete for an icon that is not in the notification area fails harmlessly.
    virtual bool notifyIcon(ShellMessage message, const NotifyIconData& data) = 0;

    // Set by the tray component. The port calls it, on the user-interface thread and through the
    // window library's dispatch, when the notification area has been started afresh and holds
    // none of the icons added before: Explorer restarted ("TaskbarCreated"), or a tray appeared
    // after the program had started. A port that never learns of such a thing never calls it.
    std::function<void()> onRestarted;

    // False while the desktop has no notification area at all (no tray host runs), so an add
    // would be refused for that reason alone. A shell that cannot tell says true, and a refused
    // add is then a fault of the shell.
    virtual bool hasNotificationArea() const { return true; }

    // The icon's menu, for notification areas that draw it themselves (a StatusNotifierItem host
    // reads it over DBusMenu) and report a choice as ShellMenuCommand; the icon is named by the
    // record's window and identifier. Given again whenever an item changes; kept for an icon not
    // yet added. A shell whose notification areas draw no menus ignores it.
    virtual void setMenu(const NotifyIconData& /*data*/,
                         const std::vector<ShellMenuItem>& /*items*/) {}

    // Where the notification area says the action behind the callback message now being handled
    // took place, in screen coordinates (a StatusNotifierItem host's ContextMenu(x, y)); none when
    // it says nothing, and the mouse pointer is the place.
    virtual std::optional<ScreenPoint> actionPoint() const { return std::nullopt; }

    // Set by the tray component. The port calls it, on the user-interface thread and through the
    // window library's dispatch, when the notification area went away and took the icons with
    // it, with none left to show them (the desktop's tray host ended).
    std::function<void()> onVanished;
};

} // namespace horavell
