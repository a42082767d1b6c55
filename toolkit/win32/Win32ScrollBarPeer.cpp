#include "toolkit/win32/Win32ScrollBarPeer.h"

#include "toolkit/ScrollBar.h"
#include "toolkit/win32/Win32Backend.h"

namespace horavell {

Win32ScrollBarPeer::Win32ScrollBarPeer(Win32Backend& backend, ScrollBar& bar, HWND parent)
    : Win32Peer(backend, bar), m_bar(bar) {
    create({"SCROLLBAR", {}, ChildStyle | SBS_HORZ, 0, parent});
    setScrollRange(bar.Min(), bar.Max(), bar.LargeChange());
    setScrollPosition(bar.Position());
}

void Win32ScrollBarPeer::setScrollRange(int min, int max, int) {
    // The large change is the component's business: the bar only reports a click beside the
    // thumb, so no page size is set.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(m_hwnd, SB_CTL, &info, TRUE);
}

void Win32ScrollBarPeer::setScrollPosition(int position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(m_hwnd, SB_CTL, &info, TRUE);
}

Win32Accessible::Texts Win32ScrollBarPeer::accessibleTexts() const {
    return {m_bar.AccessibleName(), m_bar.ValueText()};
}

bool Win32ScrollBarPeer::reflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg != WM_HSCROLL)
        return Win32Peer::reflected(msg, wParam, lParam, result);
    scroll(LOWORD(wParam));
    result = 0;
    return true;
}

void Win32ScrollBarPeer::scroll(WORD code) {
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
    m_backend.deliver([&] { m_bar.Scroll(scrollCode, info.nTrackPos); });
}

} // namespace horavell
