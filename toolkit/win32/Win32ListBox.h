#pragma once

#include <windows.h>

namespace horavell {

class ListBox;

// A ListBox shows as the system's LISTBOX class, single selection, notifying its parent of the
// user's selections (LBN_SELCHANGE), with a vertical scroll bar.
inline constexpr DWORD ListBoxStyle = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;

// Puts the component's lines and selection into the native list, leaving lines that are already
// shown alone.
void showListLines(HWND window, const ListBox& list);

// The line the user selected in the native list, -1 for none.
int selectedListLine(HWND window);

} // namespace horavell
