#include "toolkit/win32/Win32ButtonPeers.h"

#include "toolkit/BitBtn.h"
#include "toolkit/ButtonControl.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32Paint.h"

namespace horavell {

Win32ButtonPeer::Win32ButtonPeer(Win32Backend& backend, Button& button, HWND parent)
    : Win32ButtonPeer(backend, button,
                      {"BUTTON", button.Caption(), ChildStyle | BS_PUSHBUTTON, 0, parent}) {
    setDefault(button.Default());
}

Win32ButtonPeer::Win32ButtonPeer(Win32Backend& backend, Button& button, const WindowArgs& args)
    : Win32Peer(backend, button), m_button(button) {
    create(args);
}

void Win32ButtonPeer::setDefault(bool isDefault) {
    SendMessageA(m_hwnd, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void Win32ButtonPeer::command(WORD code) {
    if (code == BN_CLICKED)
        m_backend.deliver([this] { m_button.Click(); });
}

Win32BitBtnPeer::Win32BitBtnPeer(Win32Backend& backend, BitBtn& button, HWND parent)
    : Win32ButtonPeer(backend, button,
                      {"BUTTON", button.Caption(), ChildStyle | BS_OWNERDRAW, 0, parent}),
      m_bitBtn(button), m_theme(m_hwnd) {}

void Win32BitBtnPeer::setDefault(bool) {
    // The outline of the default button is drawn from the component's state.
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

bool Win32BitBtnPeer::reflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg != WM_DRAWITEM)
        return Win32ButtonPeer::reflected(msg, wParam, lParam, result);
    drawBitBtn(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam), m_bitBtn,
               {m_theme, nativeFont(), m_backend.dpi(), m_bitBtn.Default(), m_hot});
    result = TRUE;
    return true;
}

void Win32BitBtnPeer::seen(UINT msg) {
    switch (msg) {
    case WM_MOUSEMOVE:
        if (m_hot)
            return;
        m_hot = true;
        {
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = m_hwnd;
            TrackMouseEvent(&track);
        }
        break;
    case WM_MOUSELEAVE:
        m_hot = false;
        break;
    case WM_THEMECHANGED:
        m_theme.reopen();
        break;
    default:
        return;
    }
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

Win32ButtonControlPeer::Win32ButtonControlPeer(Win32Backend& backend, ButtonControl& button,
                                               HWND parent)
    : Win32Peer(backend, button), m_button(button) {
    const DWORD kind =
        button.controlKind() == ControlKind::RadioButton ? BS_RADIOBUTTON : BS_CHECKBOX;
    create({"BUTTON", button.Caption(), ChildStyle | kind, 0, parent});
    setChecked(button.Checked());
}

void Win32ButtonControlPeer::setChecked(bool checked) {
    SendMessageA(m_hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32ButtonControlPeer::command(WORD code) {
    if (code == BN_CLICKED)
        m_backend.deliver([this] { m_button.Click(); });
}

} // namespace horavell
