#include "toolkit/win32/Win32FormPeer.h"

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32Paint.h"
#include "toolkit/win32/Win32Theme.h"

// <commctrl.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace horavell {

Win32FormPeer::Win32FormPeer(Win32Backend& backend, Form& form)
    : Win32Peer(backend, form), m_bounds(form.BoundsRect()), m_position(form.Position()) {
    create({Win32Backend::FormClass, form.Caption(),
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME,
            reinterpret_cast<HWND>(backend.applicationWindow())});
    // A dialog frame has no icon and its system menu neither sizes nor minimises.
    HMENU menu = GetSystemMenu(m_hwnd, FALSE);
    for (const UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE})
        DeleteMenu(menu, command, MF_BYCOMMAND);
    setBounds(m_bounds);
    backend.formCreated(this);
}

Win32FormPeer::~Win32FormPeer() {
    m_backend.formGone(this);
}

Form& Win32FormPeer::form() const {
    return static_cast<Form&>(m_control);
}

void Win32FormPeer::setBounds(const Rect& bounds) {
    m_bounds = bounds;
    place();
}

void Win32FormPeer::setPosition(FormPosition position) {
    m_position = position;
    place();
}

void Win32FormPeer::place() {
    RECT frame{0, 0, m_backend.scaled(m_bounds.width), m_backend.scaled(m_bounds.height)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int left = m_backend.scaled(m_bounds.left);
    int top = m_backend.scaled(m_bounds.top);
    if (m_position == FormPosition::ScreenCenter) {
        left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    SetWindowPos(m_hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32FormPeer::setVisible(bool visible) {
    if (visible) {
        place();
        ShowWindow(m_hwnd, SW_SHOW);
        SetForegroundWindow(m_hwnd);
    } else {
        ShowWindow(m_hwnd, SW_HIDE);
    }
}

void Win32FormPeer::setDisplay(FormDisplay display) {
    const bool back = display == FormDisplay::Shown && m_away;
    m_away = display == FormDisplay::Minimized || display == FormDisplay::Away;
    // Back with the application window, the form stands where the user left it.
    if (back)
        ShowWindow(m_hwnd, SW_SHOW);
    else
        setVisible(display == FormDisplay::Shown);
}

void Win32FormPeer::setText(const std::string& text) {
    SetWindowTextA(m_hwnd, text.c_str());
}

void Win32FormPeer::setFocus() {
    SetFocus(m_hwnd);
}

HWND Win32FormPeer::tooltips() {
    if (m_tooltips)
        return m_tooltips;
    m_tooltips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                 WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                                 m_backend.instance(), nullptr);
    // Visual styles draw tooltips in the theme's colour; the hint colour needs the classic look.
    useClassicLook(m_tooltips);
    applyHintStyle();
    return m_tooltips;
}

void Win32FormPeer::applyHintStyle() {
    if (!m_tooltips)
        return;
    const HintStyle& style = m_backend.hintStyle();
    SendMessageA(m_tooltips, TTM_SETTIPBKCOLOR, systemColor(style.color), 0);
    SendMessageA(m_tooltips, TTM_SETTIPTEXTCOLOR, systemColor(Color::InfoText), 0);
    SendMessageA(m_tooltips, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(style.pauseMs, 0));
    SendMessageA(m_tooltips, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(style.shortPauseMs, 0));
    SendMessageA(m_tooltips, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(style.hidePauseMs, 0));
}

LRESULT Win32FormPeer::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(m_hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, backgroundBrush());
        return 1;
    }
    case WM_PAINT:
        return DefWindowProcA(m_hwnd, msg, wParam, lParam);
    case WM_CLOSE:
        m_backend.deliver([this] { form().Close(); });
        return 0;
    case WM_ACTIVATE:
        // Coming back to the form, the focus goes back to its control.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            Control* active = form().ActiveControl();
            Win32Peer* peer = active ? static_cast<Win32Peer*>(active->peer()) : nullptr;
            if (peer && IsWindowEnabled(peer->hwnd()) && IsWindowVisible(peer->hwnd())) {
                SetFocus(peer->hwnd());
                return 0;
            }
        }
        return DefWindowProcA(m_hwnd, msg, wParam, lParam);
    case WM_ENABLE:
        // A dialog or message box that closes while the forms under it are still disabled
        // leaves the activation to the application window or to none; the form enabled again
        // takes it back (and WM_ACTIVATE the focus), as a dialog's owner does.
        if (wParam && IsWindowVisible(m_hwnd)) {
            const HWND active = GetActiveWindow();
            if (!active || active == reinterpret_cast<HWND>(m_backend.applicationWindow()))
                SetActiveWindow(m_hwnd);
        }
        return 0;
    case WM_CHAR:
        return m_backend.typedChar(form(), m_hwnd, nullptr, wParam, lParam);
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            m_backend.deliver([this] { form().application().Minimize(); });
            return 0;
        }
        return DefWindowProcA(m_hwnd, msg, wParam, lParam);
    default:
        return Win32Peer::handle(msg, wParam, lParam);
    }
}

} // namespace horavell
