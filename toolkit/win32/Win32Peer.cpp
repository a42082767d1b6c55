#include "toolkit/win32/Win32Peer.h"

#include "toolkit/Form.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32FormPeer.h"
#include "toolkit/win32/Win32Paint.h"

// <commctrl.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace horavell {

namespace {

constexpr char peerProperty[] = "Horavell.Peer";

bool isOwnClass(const char* className) {
    const std::string name = className;
    return name == Win32Backend::ControlClass || name == Win32Backend::FormClass;
}

} // namespace

Win32Peer::Win32Peer(Win32Backend& backend, Control& control)
    : m_backend(backend), m_control(control), m_color(control.Color()), m_font(control.Font()) {}

Win32Peer::~Win32Peer() {
    if (!m_hwnd)
        return;
    setHint({});
    // The window's last messages go to its class alone: a system class gets its own procedure
    // back to free what it holds.
    if (m_systemProc)
        SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_systemProc));
    RemovePropA(m_hwnd, peerProperty);
    DestroyWindow(m_hwnd);
}

Win32Peer* Win32Peer::of(HWND window) {
    return window ? static_cast<Win32Peer*>(GetPropA(window, peerProperty)) : nullptr;
}

void Win32Peer::create(const WindowArgs& args) {
    const bool own = isOwnClass(args.className);
    const Rect& b = m_control.BoundsRect();
    m_hwnd = CreateWindowExA(args.exStyle, args.className, args.text.c_str(), args.style,
                             m_backend.scaled(b.left), m_backend.scaled(b.top),
                             m_backend.scaled(b.width), m_backend.scaled(b.height), args.parent,
                             nullptr, m_backend.instance(), own ? this : nullptr);
    if (!m_hwnd)
        return;
    if (!own) {
        SetPropA(m_hwnd, peerProperty, this);
        m_systemProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Peer::systemProc)));
    }
    SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(nativeFont()), FALSE);
    m_heardTexts = accessibleTexts();
    EnableWindow(m_hwnd, m_control.Enabled());
    if (!(args.style & WS_CHILD))
        return; // a form shows itself
    // A control placed later lies over the earlier ones.
    SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    setHint(m_control.shownHint());
    if (m_control.Visible())
        ShowWindow(m_hwnd, SW_SHOWNA);
}

// ---- state from the component ----

void Win32Peer::setBounds(const Rect& b) {
    SetWindowPos(m_hwnd, nullptr, m_backend.scaled(b.left), m_backend.scaled(b.top),
                 m_backend.scaled(b.width), m_backend.scaled(b.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Peer::setVisible(bool visible) {
    ShowWindow(m_hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Peer::setEnabled(bool enabled) {
    EnableWindow(m_hwnd, enabled);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void Win32Peer::setText(const std::string& text) {
    if (windowText() != text)
        SetWindowTextA(m_hwnd, text.c_str());
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void Win32Peer::setFont(const Font& font) {
    m_font = font;
    SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(nativeFont()), TRUE);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void Win32Peer::setColor(Color color) {
    m_color = color;
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void Win32Peer::setHint(const std::string& hint) {
    if (hint == m_hint && m_tool == !hint.empty())
        return;
    Win32FormPeer* form = dynamic_cast<Win32FormPeer*>(of(GetAncestor(m_hwnd, GA_ROOT)));
    m_hint = hint;
    if (!form || form == this)
        return;
    // The oldest layout of the record, which every version of the common controls takes.
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form->hwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(m_hwnd);
    tool.lpszText = const_cast<char*>(m_hint.c_str());
    if (m_tool && hint.empty()) {
        SendMessageA(form->tooltips(), TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        m_tool = false;
    } else if (m_tool) {
        SendMessageA(form->tooltips(), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    } else if (!hint.empty()) {
        m_tool = SendMessageA(form->tooltips(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)) !=
                 FALSE;
    }
}

void Win32Peer::setFocus() {
    // The focus that the user moved with the mouse comes back here through Form::focusChanged:
    // the window has it already.
    if (GetFocus() != m_hwnd)
        SetFocus(m_hwnd);
}

void Win32Peer::refresh() {
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void Win32Peer::accessibilityChanged() {
    const Win32Accessible::Texts texts = accessibleTexts();
    if (texts.name != m_heardTexts.name)
        Win32Accessible::nameChanged(m_hwnd);
    if (texts.value != m_heardTexts.value)
        Win32Accessible::valueChanged(m_hwnd);
    m_heardTexts = texts;
}

Win32Accessible::Texts Win32Peer::accessibleTexts() const {
    return {m_control.AccessibleName(), {}};
}

COLORREF Win32Peer::backgroundColor() const {
    return systemColor(m_color);
}

HBRUSH Win32Peer::backgroundBrush() const {
    return systemBrush(m_color);
}

COLORREF Win32Peer::textColor() const {
    return systemColor(m_font.color);
}

HFONT Win32Peer::nativeFont() const {
    return m_backend.font(m_font);
}

std::string Win32Peer::windowText() const {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(m_hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(m_hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// ---- input from the window system ----

LRESULT CALLBACK Win32Peer::ownProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* peer =
            static_cast<Win32Peer*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        peer->m_hwnd = window;
        SetPropA(window, peerProperty, peer);
    }
    if (Win32Peer* peer = of(window))
        return peer->handle(msg, wParam, lParam);
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK Win32Peer::systemProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win32Peer* peer = of(window);
    return peer ? peer->systemMessage(msg, wParam, lParam)
                : DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT Win32Peer::systemMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    seen(msg);
    switch (msg) {
    case WM_SETFOCUS:
        m_backend.deliver([this] {
            if (Form* form = m_control.parentForm())
                form->focusChanged(&m_control);
        });
        break;
    case WM_CHAR:
        return m_backend.typedChar(m_control, m_hwnd, m_systemProc, wParam, lParam);
    case WM_GETOBJECT: {
        LRESULT object = 0;
        if (Win32Accessible::answer(*this, wParam, lParam, object))
            return object;
        break;
    }
    default:
        break;
    }
    const LRESULT result = CallWindowProcA(m_systemProc, m_hwnd, msg, wParam, lParam);
    handled(msg);
    return result;
}

LRESULT Win32Peer::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (reflectToChild(msg, wParam, lParam, result))
        return result;
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // WM_PAINT fills the whole window
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT client{};
        GetClientRect(m_hwnd, &client);
        paint(dc, client);
        EndPaint(m_hwnd, &ps);
        return 0;
    }
    case WM_GETOBJECT:
        if (Win32Accessible::answer(*this, wParam, lParam, result))
            return result;
        return DefWindowProcA(m_hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(m_hwnd, msg, wParam, lParam);
    }
}

void Win32Peer::paint(HDC dc, const RECT& client) {
    FillRect(dc, &client, backgroundBrush());
}

bool Win32Peer::reflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HWND child = nullptr;
    switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        child = reinterpret_cast<HWND>(lParam);
        break;
    case WM_DRAWITEM:
        child = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
        break;
    default:
        return false;
    }
    Win32Peer* peer = of(child);
    return peer && peer != this && peer->reflected(msg, wParam, lParam, result);
}

bool Win32Peer::reflected(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        command(HIWORD(wParam));
        result = 0;
        return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        result = reinterpret_cast<LRESULT>(controlColors(reinterpret_cast<HDC>(wParam)));
        return true;
    default:
        return false;
    }
}

HBRUSH Win32Peer::controlColors(HDC dc) {
    SetTextColor(dc, textColor());
    SetBkColor(dc, backgroundColor());
    return backgroundBrush();
}

} // namespace horavell
