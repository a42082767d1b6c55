#include "toolkit/win32/Win32EditPeer.h"

#include "toolkit/Edit.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32Paint.h"

namespace horavell {

Win32EditPeer::Win32EditPeer(Win32Backend& backend, Edit& edit, HWND parent)
    : Win32Peer(backend, edit), m_edit(edit) {
    create({"EDIT", edit.Text(), ChildStyle | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, parent});
}

void Win32EditPeer::setFocus() {
    // A click in the field keeps its caret where it fell: the field has the focus already.
    if (GetFocus() == m_hwnd)
        return;
    Win32Peer::setFocus();
    SendMessageA(m_hwnd, EM_SETSEL, 0, -1);
}

// A click that gives the field the focus selects its whole text where the control asks for it:
// the field puts its caret where the button went down and follows a drag until it comes up, so
// the selection is made once the field has handled the button's release, unless the user dragged
// over a part of the text. It is made there and then, before any key that follows.
void Win32EditPeer::seen(UINT msg) {
    if (msg == WM_LBUTTONDOWN)
        m_clickSelects = m_edit.SelectAllOnClick() && GetFocus() != m_hwnd;
}

void Win32EditPeer::handled(UINT msg) {
    if (msg != WM_LBUTTONUP || !m_clickSelects)
        return;
    m_clickSelects = false;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(m_hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    if (start == end)
        SendMessageA(m_hwnd, EM_SETSEL, 0, -1);
}

void Win32EditPeer::command(WORD code) {
    if (code == EN_CHANGE)
        m_backend.deliver([this] { m_edit.textEdited(windowText()); });
}

// The field shows the window colour of the desktop unless it was given one of its own.
COLORREF Win32EditPeer::backgroundColor() const {
    return m_edit.ParentColor() ? systemColor(Color::Window) : Win32Peer::backgroundColor();
}

HBRUSH Win32EditPeer::backgroundBrush() const {
    return m_edit.ParentColor() ? systemBrush(Color::Window) : Win32Peer::backgroundBrush();
}

} // namespace horavell
