#pragma once

#include "toolkit/win32/Win32Peer.h"

namespace horavell {

class ScrollBar;

// A horizontal scroll bar: the system's SCROLLBAR. Its range and position are the component's;
// what the user does with it (arrows, trough, thumb, keys) reaches ScrollBar::Scroll.
class Win32ScrollBarPeer final : public Win32Peer {
public:
    Win32ScrollBarPeer(Win32Backend& backend, ScrollBar& bar, HWND parent);

    void setScrollRange(int min, int max, int largeChange) override;
    void setScrollPosition(int position) override;
    // The bar's value is read as its ValueText, the words of the position.
    Win32Accessible::Texts accessibleTexts() const override;

protected:
    bool reflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void scroll(WORD code);

    ScrollBar& m_bar;
};

} // namespace horavell
