#include "toolkit/win32/Win32ListBoxPeer.h"

#include "toolkit/ListBox.h"
#include "toolkit/win32/Win32Backend.h"

#include <string>
#include <vector>

namespace horavell {

Win32ListBoxPeer::Win32ListBoxPeer(Win32Backend& backend, ListBox& list, HWND parent)
    : Win32Peer(backend, list), m_list(list) {
    create({"LISTBOX",
            {},
            ChildStyle | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
            WS_EX_CLIENTEDGE,
            parent});
    refresh();
}

// Lines already shown stay, so that the list keeps its scroll place when only the selection
// changed.
void Win32ListBoxPeer::refresh() {
    const std::vector<std::string>& lines = m_list.Items();
    bool same = SendMessageA(m_hwnd, LB_GETCOUNT, 0, 0) == static_cast<LRESULT>(lines.size());
    for (std::size_t i = 0; same && i < lines.size(); ++i)
        same = lineText(static_cast<int>(i)) == lines[i];
    if (!same) {
        SendMessageA(m_hwnd, WM_SETREDRAW, FALSE, 0);
        SendMessageA(m_hwnd, LB_RESETCONTENT, 0, 0);
        for (const std::string& line : lines)
            SendMessageA(m_hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SendMessageA(m_hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(m_hwnd, nullptr, TRUE);
    }
    // An index of -1 takes the selection away.
    SendMessageA(m_hwnd, LB_SETCURSEL, static_cast<WPARAM>(m_list.ItemIndex()), 0);
}

std::string Win32ListBoxPeer::accessibleItem(int index) const {
    return m_list.AccessibleItem(index);
}

void Win32ListBoxPeer::command(WORD code) {
    if (code != LBN_SELCHANGE)
        return;
    const LRESULT index = SendMessageA(m_hwnd, LB_GETCURSEL, 0, 0);
    m_backend.deliver([&] { m_list.Select(index == LB_ERR ? -1 : static_cast<int>(index)); });
}

std::string Win32ListBoxPeer::lineText(int index) const {
    const LRESULT length = SendMessageA(m_hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(m_hwnd, LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace horavell
