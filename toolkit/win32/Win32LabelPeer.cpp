#include "toolkit/win32/Win32LabelPeer.h"

#include "toolkit/Label.h"
#include "toolkit/win32/Win32Backend.h"

namespace horavell {

Win32LabelPeer::Win32LabelPeer(Win32Backend& backend, Label& label, HWND parent)
    : Win32Peer(backend, label), m_label(label) {
    create({"STATIC", label.Caption(), ChildStyle | SS_NOPREFIX | alignmentStyle(), 0, parent});
    fitToText();
}

void Win32LabelPeer::setBounds(const Rect& bounds) {
    Win32Peer::setBounds(bounds);
    fitToText();
}

void Win32LabelPeer::setText(const std::string& text) {
    Win32Peer::setText(text);
    fitToText();
}

void Win32LabelPeer::setFont(const Font& font) {
    Win32Peer::setFont(font);
    fitToText();
}

void Win32LabelPeer::refresh() {
    const LONG_PTR style =
        GetWindowLongPtrA(m_hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
    SetWindowLongPtrA(m_hwnd, GWL_STYLE, style | static_cast<LONG_PTR>(alignmentStyle()));
    fitToText();
    Win32Peer::refresh();
}

DWORD Win32LabelPeer::alignmentStyle() const {
    switch (m_label.Alignment()) {
    case Alignment::Center:
        return SS_CENTER;
    case Alignment::RightJustify:
        return SS_RIGHT;
    case Alignment::LeftJustify:
        break;
    }
    return m_label.WordWrap() ? SS_LEFT : SS_LEFTNOWORDWRAP;
}

void Win32LabelPeer::fitToText() {
    if (!m_label.AutoSize())
        return;
    const std::string text = windowText();
    HDC dc = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(dc, nativeFont());
    RECT extent{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(m_hwnd, dc);
    SetWindowPos(m_hwnd, nullptr, 0, 0, extent.right, extent.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace horavell
