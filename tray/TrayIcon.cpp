#include "tray/TrayIcon.h"

#include "core/Errors.h"
#include "toolkit/Application.h"
#include "toolkit/Menu.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace horavell {

namespace {

// The tray component's hold on one of the application's notifications. It keeps the handler it
// replaced, so that the component can hand it back, and so that a hook left behind by a
// component that is gone (a later one had taken the notification over, then handed this hook
// back) passes the notification on instead of calling into a destroyed object.
struct NotificationHook {
    TTrayIcon* tray;
    std::weak_ptr<void> alive;
    void (TTrayIcon::*handler)(Component&);
    NotifyEvent previous;

    void operator()(Component& sender) const {
        if (!alive.expired())
            (tray->*handler)(sender);
        else if (previous)
            previous(sender);
    }
};

// Gives the notification back to the handler the hook replaced, if this component's hook still
// holds it.
void handBack(NotifyEvent& notification, const TTrayIcon* tray) {
    const auto* hook = notification.target<NotificationHook>();
    // A hook of a component gone may name the address of a later one: the lifetime tells them
    // apart.
    if (hook && hook->tray == tray && !hook->alive.expired()) {
        NotifyEvent previous = hook->previous;
        notification = std::move(previous);
    }
}

} // namespace

TTrayIcon::TTrayIcon(Component* owner, ShellNotifyPort& shell, OsVersionPort& osVersion)
    : Component(owner), m_shell(shell), m_designMode(Designing()) {
    Application& app = application();
    m_icon.Assign(app.Icon());
    TrayAvailable = osVersion.majorVersion() >= 4;
    if (m_designMode)
        return;

    TrayData = {};
    TrayWindow = app.allocateMessageWindow(
        [this](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
            return TrayWindowProc(msg, wParam, lParam);
        });
    TrayData.cbSize = TrayDataSize;
    TrayData.hWnd = TrayWindow;
    TrayData.hIcon = m_icon.Handle();
    TrayData.uFlags = NotifyIconFlags::Message | NotifyIconFlags::Icon;
    TrayData.uCallbackMessage = CallbackMessage;
    // A new component has no Hint: its tip is the application's title.
    setTip(app.Title());

    takeNotifications();
    // A later component takes the news over; a component gone ignores it.
    m_shell.onRestarted = [this, alive = lifetime()] {
        if (!alive.expired())
            ShellRestarted();
    };
    m_shell.onVanished = [this, alive = lifetime()] {
        if (!alive.expired())
            ShellVanished();
    };
    // A new component is inactive, so even a minimised application shows no icon yet.
    AppMinimized = app.windowMinimized();
}

TTrayIcon::~TTrayIcon() {
    if (m_active)
        RemoveFromTray();
    if (!m_designMode) {
        Application& app = application();
        app.releaseMessageWindow(TrayWindow);
        handBackNotifications();
    }
}

void TTrayIcon::setActive(bool value) {
    m_active = value;
    if (m_designMode)
        return;
    if (iconDue())
        ShowInTray();
    else
        RemoveFromTray();
}

void TTrayIcon::setPopupMenu(horavell::PopupMenu* value) {
    if (m_popupMenu && m_popupMenu != value)
        m_popupMenu->OnChange = nullptr;
    m_popupMenu = value;
    if (m_designMode)
        return;
    if (m_popupMenu)
        m_popupMenu->OnChange = [this, alive = lifetime()](Component&) {
            if (!alive.expired())
                publishMenu();
        };
    publishMenu();
}

void TTrayIcon::publishMenu() {
    std::vector<ShellMenuItem> items;
    if (m_popupMenu)
        for (const MenuItem* item : m_popupMenu->Items())
            items.push_back({item->Caption(), item->Checkable(), item->Checked(), item->Enabled(),
                             item->Visible()});
    m_shell.setMenu(TrayData, items);
}

void TTrayIcon::chooseMenuItem(std::uintptr_t index) {
    // The menu may have changed since the notification area read it: a stale index runs nothing.
    if (!m_popupMenu || index >= m_popupMenu->Items().size())
        return;
    MenuItem* item = m_popupMenu->Items()[index];
    if (item->Visible() && item->Enabled())
        item->Click();
}

void TTrayIcon::setSeparateIcon(bool value) {
    m_separateIcon = value;
    if (m_designMode)
        return;
    if (m_separateIcon) {
        if (m_active)
            ShowInTray();
    } else if (m_active && !AppMinimized) {
        RemoveFromTray();
    }
}

void TTrayIcon::setHint(const std::string& value) {
    if (value == m_hint)
        return;
    m_hint = value;
    if (m_designMode)
        return;
    // No fall-back to the title here: an empty hint means no tip.
    setTip(m_hint);
    RefreshTray();
}

void TTrayIcon::setIcon(const horavell::Icon& value) {
    if (&value == &m_icon)
        return;
    m_icon.Assign(value);
    TrayData.hIcon = value.Handle();
    RefreshTray();
}

void TTrayIcon::setTip(const std::string& text) {
    std::memset(TrayData.szTip, 0, sizeof TrayData.szTip);
    const std::size_t length = std::min(text.size(), sizeof TrayData.szTip - 1);
    std::memcpy(TrayData.szTip, text.data(), length);
    if (text.empty())
        TrayData.uFlags &= ~NotifyIconFlags::Tip;
    else
        TrayData.uFlags |= NotifyIconFlags::Tip;
}

bool TTrayIcon::iconDue() const {
    return m_active && (AppMinimized || m_separateIcon);
}

void TTrayIcon::ShowInTray() {
    if (!(m_active && TrayAvailable && AddPending))
        return;
    // Nothing could take the icon: the window stays on the taskbar, or comes back there.
    if (!m_shell.hasNotificationArea()) {
        showWindowMinimizedIfHidden();
        return;
    }
    if (!m_shell.notifyIcon(ShellMessage::Add, TrayData))
        throw EOutOfResources("Cannot create shell notification icon");
    AddPending = false;
}

void TTrayIcon::ShellRestarted() {
    if (m_designMode)
        return;
    AddPending = true;
    if (!iconDue())
        return;
    ShowInTray();
    // A window left minimised on the taskbar for want of a notification area goes into the one
    // that has appeared, as the minimise would have taken it there.
    if (!AddPending && AppMinimized && application().windowVisible())
        application().showWindow(AppWindowCommand::Hide);
}

void TTrayIcon::ShellVanished() {
    if (m_designMode)
        return;
    AddPending = true;
    if (m_active)
        showWindowMinimizedIfHidden();
}

void TTrayIcon::showWindowMinimizedIfHidden() {
    Application& app = application();
    if (AppMinimized && !app.windowVisible())
        app.showWindow(AppWindowCommand::ShowMinimized);
}

void TTrayIcon::RemoveFromTray() {
    // Sent also when no icon is shown: the shell's refusal is harmless then.
    if (TrayAvailable)
        m_shell.notifyIcon(ShellMessage::Delete, TrayData);
    AddPending = true;
}

void TTrayIcon::RefreshTray() {
    if (m_active && TrayAvailable && !m_designMode)
        m_shell.notifyIcon(ShellMessage::Modify, TrayData);
}

std::intptr_t TTrayIcon::TrayWindowProc(std::uint32_t msg, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    if (msg == ShellMenuCommand) {
        chooseMenuItem(wParam);
        return 0;
    }
    if (msg != CallbackMessage)
        return application().defaultWindowProc(TrayWindow, msg, wParam, lParam);
    switch (lParam) {
    case TrayMouseMessage::LeftButtonUp:
        if (OnClick)
            OnClick(*this);
        break;
    case TrayMouseMessage::LeftButtonDoubleClick:
        if (OnDblClick)
            OnDblClick(*this);
        break;
    case TrayMouseMessage::RightButtonUp:
        HandleRightButton();
        break;
    default:
        break;
    }
    return 0;
}

void TTrayIcon::HandleRightButton() {
    Application& app = application();
    // Where the notification area says the click was, else where the pointer is.
    Point cursor = app.cursorPos();
    if (const auto at = m_shell.actionPoint())
        cursor = {at->x, at->y};
    // While the window is visible the user reaches the program there, not through the menu.
    if (m_popupMenu && (!app.windowVisible() || m_separateIcon))
        m_popupMenu->Popup(cursor.x, cursor.y);
    if (OnRightClick)
        OnRightClick(*this, MouseButton::Right, ssNone, cursor.x, cursor.y);
}

void TTrayIcon::ApplicationMinimized(Component& sender) {
    bool noNotificationArea = false;
    if (m_active) {
        // The icon first: when the shell refuses it, the window stays on the taskbar, where the
        // user can still reach the program, instead of vanishing with no icon to bring it back.
        if (AddPending)
            ShowInTray();
        // An icon still due here means that the desktop has no notification area.
        noNotificationArea = TrayAvailable && AddPending;
        if (!noNotificationArea)
            application().showWindow(AppWindowCommand::Hide);
    }
    AppMinimized = true;
    if (OnMinimize)
        OnMinimize(sender);
    if (noNotificationArea && !m_toldNoNotificationArea) {
        m_toldNoNotificationArea = true;
        application().MessageBox(NoNotificationAreaMessage, application().Title());
    }
}

void TTrayIcon::ApplicationRestored(Component& sender) {
    if (m_active) {
        application().showWindow(AppWindowCommand::Restore);
        if (!m_separateIcon)
            RemoveFromTray();
    }
    if (OnRestore)
        OnRestore(sender);
    // Only now: a handler of OnRestore still sees the application as minimised.
    AppMinimized = false;
}

void TTrayIcon::takeNotifications() {
    Application& app = application();
    app.OnMinimize = NotificationHook{this, lifetime(), &TTrayIcon::ApplicationMinimized,
                                      std::move(app.OnMinimize)};
    app.OnRestore = NotificationHook{this, lifetime(), &TTrayIcon::ApplicationRestored,
                                     std::move(app.OnRestore)};
}

void TTrayIcon::handBackNotifications() {
    Application& app = application();
    handBack(app.OnMinimize, this);
    handBack(app.OnRestore, this);
}

} // namespace horavell
