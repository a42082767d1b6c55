#include "toolkit/win32/Win32Peer.h"

#include "toolkit/Bevel.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/RadioButton.h"
#include "toolkit/ScrollBar.h"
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

bool isKind(const Control& control, ControlKind kind) {
    return control.controlKind() == kind;
}

// Which native class shows a control, with its styles.
struct NativeClass {
    const char* name;
    DWORD style;
    DWORD exStyle;
};

NativeClass nativeClass(const Control& control) {
    switch (control.controlKind()) {
    case ControlKind::Button:
        return {"BUTTON", BS_PUSHBUTTON, 0};
    case ControlKind::BitBtn:
        return {"BUTTON", BS_OWNERDRAW, 0};
    case ControlKind::RadioButton:
        return {"BUTTON", BS_RADIOBUTTON, 0};
    case ControlKind::Label:
        return {"STATIC", SS_NOPREFIX, 0};
    case ControlKind::Edit:
        return {"EDIT", ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE};
    case ControlKind::ScrollBar:
        return {"SCROLLBAR", SBS_HORZ, 0};
    default:
        return {Win32Backend::ControlClass, 0, 0};
    }
}

std::string windowText(HWND window) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

Win32Peer::Win32Peer(Win32Backend& backend, Control& control, HWND parent)
    : m_backend(backend), m_control(control), m_color(control.Color()), m_font(control.Font()) {
    if (isKind(control, ControlKind::Form))
        return; // the form's peer makes its window itself
    const NativeClass native = nativeClass(control);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | native.style;
    if (isKind(control, ControlKind::Label))
        style |= labelStyle();
    const std::string text =
        isKind(control, ControlKind::Edit) ? static_cast<Edit&>(control).Text() : control.Caption();
    create(native.name, text.c_str(), style, native.exStyle, parent);
    switch (control.controlKind()) {
    case ControlKind::ScrollBar: {
        auto& bar = static_cast<ScrollBar&>(control);
        setScrollRange(bar.Min(), bar.Max(), bar.LargeChange());
        setScrollPosition(bar.Position());
        break;
    }
    case ControlKind::RadioButton:
        setChecked(static_cast<RadioButton&>(control).Checked());
        break;
    case ControlKind::Button:
        setDefault(static_cast<Button&>(control).Default());
        break;
    default:
        break;
    }
    setHint(control.shownHint());
    if (control.Visible())
        ShowWindow(m_hwnd, SW_SHOWNA);
}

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

void Win32Peer::create(const char* className, const char* text, DWORD style, DWORD exStyle,
                       HWND parent) {
    const bool own = std::string(className) == Win32Backend::ControlClass ||
                     std::string(className) == Win32Backend::FormClass;
    const Rect& b = m_control.BoundsRect();
    m_hwnd = CreateWindowExA(exStyle, className, text, style, m_backend.scaled(b.left),
                             m_backend.scaled(b.top), m_backend.scaled(b.width),
                             m_backend.scaled(b.height), parent, nullptr, m_backend.instance(),
                             own ? this : nullptr);
    if (!m_hwnd)
        return;
    if (!own) {
        SetPropA(m_hwnd, peerProperty, this);
        m_systemProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Peer::systemProc)));
    }
    // A control placed later lies over the earlier ones.
    if (parent && (style & WS_CHILD))
        SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_backend.font(m_font)), FALSE);
    EnableWindow(m_hwnd, m_control.Enabled());
    fitToText();
}

// ---- state from the component ----

void Win32Peer::setBounds(const Rect& b) {
    SetWindowPos(m_hwnd, nullptr, m_backend.scaled(b.left), m_backend.scaled(b.top),
                 m_backend.scaled(b.width), m_backend.scaled(b.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    fitToText();
}

void Win32Peer::setVisible(bool visible) {
    ShowWindow(m_hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Peer::setEnabled(bool enabled) {
    EnableWindow(m_hwnd, enabled);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void Win32Peer::setText(const std::string& text) {
    if (windowText(m_hwnd) != text)
        SetWindowTextA(m_hwnd, text.c_str());
    fitToText();
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void Win32Peer::setFont(const Font& font) {
    m_font = font;
    SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_backend.font(font)), TRUE);
    fitToText();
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
    // the window has it already, and a click in an edit field keeps its caret where it fell.
    if (GetFocus() == m_hwnd)
        return;
    SetFocus(m_hwnd);
    if (isKind(m_control, ControlKind::Edit))
        SendMessageA(m_hwnd, EM_SETSEL, 0, -1);
}

void Win32Peer::setChecked(bool checked) {
    SendMessageA(m_hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Peer::setScrollRange(int min, int max, int) {
    // The large change is the component's business: the bar only reports a click beside the
    // thumb, so no page size is set.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(m_hwnd, SB_CTL, &info, TRUE);
}

void Win32Peer::setScrollPosition(int position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(m_hwnd, SB_CTL, &info, TRUE);
}

void Win32Peer::setDefault(bool isDefault) {
    if (isKind(m_control, ControlKind::Button))
        SendMessageA(m_hwnd, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    else
        InvalidateRect(m_hwnd, nullptr, TRUE);
}

void Win32Peer::refresh() {
    if (isKind(m_control, ControlKind::Label)) {
        const LONG_PTR style =
            GetWindowLongPtrA(m_hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
        SetWindowLongPtrA(m_hwnd, GWL_STYLE, style | static_cast<LONG_PTR>(labelStyle()));
        fitToText();
    }
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

DWORD Win32Peer::labelStyle() const {
    const auto& label = static_cast<const Label&>(m_control);
    switch (label.Alignment()) {
    case Alignment::Center:
        return SS_CENTER;
    case Alignment::RightJustify:
        return SS_RIGHT;
    case Alignment::LeftJustify:
        break;
    }
    return label.WordWrap() ? SS_LEFT : SS_LEFTNOWORDWRAP;
}

void Win32Peer::fitToText() {
    if (!isKind(m_control, ControlKind::Label) || !static_cast<Label&>(m_control).AutoSize())
        return;
    const std::string text = windowText(m_hwnd);
    HDC dc = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(dc, m_backend.font(m_font));
    RECT extent{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(m_hwnd, dc);
    SetWindowPos(m_hwnd, nullptr, 0, 0, extent.right, extent.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

COLORREF Win32Peer::backgroundColor() const {
    // An edit field shows the window colour of the desktop unless it was given one of its own.
    if (isKind(m_control, ControlKind::Edit) && m_control.ParentColor())
        return systemColor(Color::Window);
    return systemColor(m_color);
}

HBRUSH Win32Peer::backgroundBrush() const {
    if (isKind(m_control, ControlKind::Edit) && m_control.ParentColor())
        return systemBrush(Color::Window);
    return systemBrush(m_color);
}

COLORREF Win32Peer::textColor() const {
    return systemColor(m_font.color);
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
    switch (msg) {
    case WM_SETFOCUS:
        m_backend.deliver([this] {
            if (Form* form = m_control.parentForm())
                form->focusChanged(&m_control);
        });
        break;
    case WM_CHAR:
        return m_backend.typedChar(m_control, m_hwnd, m_systemProc, wParam, lParam);
    default:
        break;
    }
    return CallWindowProcA(m_systemProc, m_hwnd, msg, wParam, lParam);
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
        paint(dc);
        EndPaint(m_hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(m_hwnd, msg, wParam, lParam);
    }
}

void Win32Peer::paint(HDC dc) {
    RECT client{};
    GetClientRect(m_hwnd, &client);
    HFONT font = m_backend.font(m_font);
    switch (m_control.controlKind()) {
    case ControlKind::Panel:
        drawPanel(dc, client, static_cast<Panel&>(m_control),
                  m_backend.scaled(static_cast<Panel&>(m_control).BevelWidth()), font);
        break;
    case ControlKind::Bevel:
        drawBevel(dc, client, static_cast<Bevel&>(m_control));
        break;
    case ControlKind::GroupBox:
        drawGroupBox(dc, client, static_cast<GroupBox&>(m_control), font);
        break;
    case ControlKind::Image: {
        const auto& image = static_cast<Image&>(m_control);
        FillRect(dc, &client, backgroundBrush());
        const Bitmap& picture = image.Picture();
        RECT target = client;
        if (!image.Stretch())
            target = {0, 0, m_backend.scaled(picture.width), m_backend.scaled(picture.height)};
        drawBitmap(dc, picture, 0, picture.width, target, backgroundColor());
        break;
    }
    default:
        FillRect(dc, &client, backgroundBrush());
        break;
    }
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

bool Win32Peer::reflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        command(HIWORD(wParam));
        result = 0;
        return true;
    case WM_HSCROLL:
        scroll(LOWORD(wParam));
        result = 0;
        return true;
    case WM_DRAWITEM:
        if (!isKind(m_control, ControlKind::BitBtn))
            return false;
        drawBitBtn(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam), static_cast<BitBtn&>(m_control),
                   static_cast<BitBtn&>(m_control).Default(), m_backend.font(m_font),
                   m_backend.dpi());
        result = TRUE;
        return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, textColor());
        if (isKind(m_control, ControlKind::Label) && static_cast<Label&>(m_control).Transparent()) {
            SetBkMode(dc, TRANSPARENT);
            result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        } else {
            SetBkColor(dc, backgroundColor());
            result = reinterpret_cast<LRESULT>(backgroundBrush());
        }
        return true;
    }
    default:
        return false;
    }
}

void Win32Peer::command(WORD code) {
    switch (m_control.controlKind()) {
    case ControlKind::Button:
    case ControlKind::BitBtn:
        if (code == BN_CLICKED)
            m_backend.deliver([this] { static_cast<Button&>(m_control).Click(); });
        break;
    case ControlKind::RadioButton:
        if (code == BN_CLICKED)
            m_backend.deliver([this] { static_cast<RadioButton&>(m_control).Click(); });
        break;
    case ControlKind::Edit:
        if (code == EN_CHANGE)
            m_backend.deliver(
                [this] { static_cast<Edit&>(m_control).textEdited(windowText(m_hwnd)); });
        break;
    default:
        break;
    }
}

void Win32Peer::scroll(WORD code) {
    if (!isKind(m_control, ControlKind::ScrollBar))
        return;
    ScrollCode scrollCode{};
    switch (code) {
    case SB_LINELEFT:
        scrollCode = ScrollCode::LineLeft;
        break;
    case SB_LINERIGHT:
        scrollCode = ScrollCode::LineRight;
        break;
    case SB_PAGELEFT:
        scrollCode = ScrollCode::PageLeft;
        break;
    case SB_PAGERIGHT:
        scrollCode = ScrollCode::PageRight;
        break;
    case SB_LEFT:
        scrollCode = ScrollCode::ToMin;
        break;
    case SB_RIGHT:
        scrollCode = ScrollCode::ToMax;
        break;
    case SB_THUMBTRACK:
        scrollCode = ScrollCode::ThumbTrack;
        break;
    case SB_THUMBPOSITION:
        scrollCode = ScrollCode::ThumbPosition;
        break;
    case SB_ENDSCROLL:
        scrollCode = ScrollCode::EndScroll;
        break;
    default:
        return;
    }
    // The message carries 16 bits of the thumb's place; the bar itself has all 32.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(m_hwnd, SB_CTL, &info);
    m_backend.deliver(
        [&] { static_cast<ScrollBar&>(m_control).Scroll(scrollCode, info.nTrackPos); });
}

} // namespace horavell
