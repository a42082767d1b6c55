#include "toolkit/win32/Win32ListBox.h"

#include "toolkit/ListBox.h"

#include <string>
#include <vector>

namespace horavell {

namespace {

std::string lineText(HWND window, int index) {
    const LRESULT length = SendMessageA(window, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(window, LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

void showListLines(HWND window, const ListBox& list) {
    const std::vector<std::string>& lines = list.Items();
    bool same = SendMessageA(window, LB_GETCOUNT, 0, 0) == static_cast<LRESULT>(lines.size());
    for (std::size_t i = 0; same && i < lines.size(); ++i)
        same = lineText(window, static_cast<int>(i)) == lines[i];
    if (!same) {
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
        SendMessageA(window, LB_RESETCONTENT, 0, 0);
        for (const std::string& line : lines)
            SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(window, nullptr, TRUE);
    }
    // -1 takes the selection away.
    SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(list.ItemIndex()), 0);
}

int selectedListLine(HWND window) {
    const LRESULT index = SendMessageA(window, LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
}

} // namespace horavell
