#pragma once

#include "toolkit/win32/Win32Peer.h"

namespace horavell {

class ListBox;

// A list of text lines: the system's LISTBOX, single selection, with a vertical scroll bar. Its
// lines and selection are the component's, put in again on refresh(); a line the user selects
// (mouse, keys, an accessibility tool) reaches ListBox::Select.
class Win32ListBoxPeer final : public Win32Peer {
public:
    Win32ListBoxPeer(Win32Backend& backend, ListBox& list, HWND parent);

    void refresh() override;
    // A line is read cell by cell after its column's heading (ListBox::AccessibleItem).
    std::string accessibleItem(int index) const override;

protected:
    void command(WORD code) override;

private:
    std::string lineText(int index) const;

    ListBox& m_list;
};

} // namespace horavell
