#pragma once

#include "ports/OsVersionPort.h"
#include "ports/ShellNotifyPort.h"
#include "toolkit/Backend.h"
#include "toolkit/Component.h"
#include "toolkit/Events.h"
#include "toolkit/Icon.h"
#include "toolkit/Input.h"

#include <cstdint>
#include <functional>
#include <string>

namespace horavell {

class PopupMenu;

// A mouse action: the sender, the button, the modifier keys held and the position (for the tray
// icon: in screen coordinates).
using MouseEvent =
    std::function<void(Component& sender, MouseButton button, ShiftState shift, int x, int y)>;

// The program's icon in the notification area, coupled to the application's minimise and
// restore: while Active, minimising the application hides its window (off the taskbar) and
// shows the icon, restoring it shows the window and takes the icon away (unless SeparateIcon).
// Mouse actions on the icon come back through a message window of the component's own; a
// right-button release pops up PopupMenu while the application window is hidden.
//
// From its creation on the component is the application's OnMinimize and OnRestore (whatever
// was there before is replaced; the component's own OnMinimize and OnRestore are called after
// its work). When it is destroyed it hands them back as they were before, if it still holds them.
//
// Outside design mode, with a notification area, after each operation that ends without an
// error the icon is shown exactly when Active and at least one of the application being
// minimised and SeparateIcon hold. A refused add raises EOutOfResources "Cannot create shell
// notification icon" and the next attempt adds again; a minimise whose add was refused leaves the
// application window on the taskbar. When the shell reports that the
// notification area started afresh, the icon is added again where it is due.
//
// A desktop without any notification area is no error: minimising then leaves the application
// window minimised on the taskbar, and the first such minimise of the component's life says so
// once in a message box; a notification area that appears later is used from the next minimise.
// When the notification area goes away while the icon stands for the hidden application, the
// application window comes back minimised on the taskbar. So the program is never left without
// a window, an icon or a taskbar entry to reach it by.
//
// The menu is also given to the shell for notification areas that draw it themselves, kept in
// step with every change of its items; a choice made there runs the item's OnClick as the
// program's own menu does.
class TTrayIcon : public Component {
public:
    // The callback message of the tray record (WM_USER + 1).
    static constexpr std::uint32_t CallbackMessage = 1025;
    // What a new record states as its size: the ANSI NOTIFYICONDATA of the first shells.
    static constexpr std::uint32_t TrayDataSize = 88;

    // Takes the application's icon and its minimise and restore notifications; adds no icon,
    // since a new component is inactive. A component whose owner is designing is in design mode:
    // it makes no window, takes over nothing and never adds an icon. The ports must outlive it.
    TTrayIcon(Component* owner, ShellNotifyPort& shell, OsVersionPort& osVersion);
    // Deletes the icon if Active, releases the window, hands the notifications back.
    ~TTrayIcon() override;

    // The icon is wanted at all; false on a new component. Setting decides between adding and
    // removing the icon, also when the value is unchanged.
    bool Active() const { return m_active; }
    void setActive(bool value);

    // The tip as last set; empty on a new component, whose tip is the application's title.
    // The tip holds the first 63 characters; setting a different text rewrites it (an empty
    // text gives no tip) and sends a modification.
    const std::string& Hint() const { return m_hint; }
    void setHint(const std::string& value);

    // The component's own icon object. Changing it in place does not change the icon shown:
    // setting Icon does (copies the image into it, and does nothing given this very object).
    horavell::Icon& Icon() { return m_icon; }
    const horavell::Icon& Icon() const { return m_icon; }
    void setIcon(const horavell::Icon& value);

    // The menu popped up by a right-button release; not owned, may be none. It must outlive
    // every right-button release the component handles.
    horavell::PopupMenu* PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(horavell::PopupMenu* value);

    // The icon also stays while the application is not minimised (and the menu pops up then).
    bool SeparateIcon() const { return m_separateIcon; }
    void setSeparateIcon(bool value);

private:
    bool m_active = false;
    std::string m_hint;
    horavell::Icon m_icon;
    horavell::PopupMenu* m_popupMenu = nullptr;
    bool m_separateIcon = false;

public:
    // Left button released over the icon (each release, also those around a double click).
    NotifyEvent OnClick;
    // Left button double-clicked over the icon.
    NotifyEvent OnDblClick;
    // Right button released over the icon, after the menu (if it popped up) has closed: the
    // right button, no modifier keys and the cursor position in screen coordinates.
    MouseEvent OnRightClick;
    // The application was minimised / restored; the sender is the application. OnRestore runs
    // while the component still counts the application as minimised.
    NotifyEvent OnMinimize;
    NotifyEvent OnRestore;

    // ---- what the component keeps, for inspection ----
    // The record that goes with every request to the shell.
    const NotifyIconData& trayData() const { return TrayData; }
    // The window that receives the callback messages; 0 in design mode.
    WindowHandle trayWindow() const { return TrayWindow; }
    // The notification area exists (the system's major version is 4 or more).
    bool trayAvailable() const { return TrayAvailable; }
    // The application is minimised, as the component tracks it.
    bool appMinimized() const { return AppMinimized; }
    // The icon is not in the notification area, so an add is due.
    bool addPending() const { return AddPending; }
    bool designMode() const { return m_designMode; }

    // The notification area was started afresh and lost the icon (the shell port reports it):
    // the icon is added again where it is due, so a program hidden in the tray stays reachable.
    void ShellRestarted();
    // The notification area went away with the icon (the shell port reports it): a hidden
    // application window comes back minimised on the taskbar.
    void ShellVanished();

    // The message of the first minimise that finds no notification area.
    static constexpr char NoNotificationAreaMessage[] =
        "This desktop has no notification area, so Horavell stays minimised on the taskbar.";

private:
    // The icon belongs in the notification area: Active, and minimised or SeparateIcon.
    bool iconDue() const;
    void ShowInTray();
    void RemoveFromTray();
    void RefreshTray();
    std::intptr_t TrayWindowProc(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
    void HandleRightButton();
    void ApplicationMinimized(Component& sender);
    void ApplicationRestored(Component& sender);

    void setTip(const std::string& text);
    void publishMenu();
    void chooseMenuItem(std::uintptr_t index);
    void showWindowMinimizedIfHidden();
    void takeNotifications();
    void handBackNotifications();

    NotifyIconData TrayData;
    WindowHandle TrayWindow = 0;
    bool TrayAvailable = false;
    bool AppMinimized = false;
    bool AddPending = true;

    ShellNotifyPort& m_shell;
    bool m_designMode;
    bool m_toldNoNotificationArea = false;
};

} // namespace horavell
