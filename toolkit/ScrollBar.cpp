#include "toolkit/ScrollBar.h"

#include "toolkit/Application.h"
#include "toolkit/Peer.h"
#include "toolkit/ToolkitErrors.h"

#include <algorithm>

namespace horavell {

ScrollBar::ScrollBar(Component* owner) : Control(owner) {
    setTabStop(true);
}

void ScrollBar::setPosition(int position) {
    setParams(position, m_min, m_max);
}
void ScrollBar::setMax(int max) {
    setParams(m_position, m_min, max);
}

void ScrollBar::setParams(int position, int min, int max) {
    if (max < min)
        throw EInvalidOperation("Scroll bar property out of range");
    if (min != m_min || max != m_max) {
        m_min = min;
        m_max = max;
        toPeer([&](ControlPeer& peer) { peer.setScrollRange(m_min, m_max, m_largeChange); });
    }
    position = std::clamp(position, m_min, m_max);
    if (position == m_position)
        return;
    m_position = position;
    toPeer([&](ControlPeer& peer) { peer.setScrollPosition(m_position); });
    if (OnChange)
        OnChange(*this);
}

void ScrollBar::setLargeChange(int largeChange) {
    m_largeChange = largeChange;
    toPeer([&](ControlPeer& peer) { peer.setScrollRange(m_min, m_max, m_largeChange); });
}

void ScrollBar::setValueText(const std::string& text) {
    if (text == m_valueText)
        return;
    m_valueText = text;
    toPeer([](ControlPeer& peer) { peer.accessibilityChanged(); });
}

void ScrollBar::Scroll(ScrollCode code, int thumbPosition) {
    // Steps are taken in a wider type so that a position near the ends of int cannot overflow
    // before it is clamped.
    long long position = m_position;
    switch (code) {
    case ScrollCode::LineLeft:
        position -= m_smallChange;
        break;
    case ScrollCode::LineRight:
        position += m_smallChange;
        break;
    case ScrollCode::PageLeft:
        position -= m_largeChange;
        break;
    case ScrollCode::PageRight:
        position += m_largeChange;
        break;
    case ScrollCode::ToMin:
        position = m_min;
        break;
    case ScrollCode::ToMax:
        position = m_max;
        break;
    case ScrollCode::ThumbTrack:
    case ScrollCode::ThumbPosition:
        position = thumbPosition;
        break;
    case ScrollCode::EndScroll:
        return;
    }
    const std::string valueText = m_valueText;
    setPosition(static_cast<int>(std::clamp<long long>(position, m_min, m_max)));
    // The words of the new value are heard at once; while the thumb is dragged only where it is
    // let go.
    const bool changed = code == ScrollCode::ThumbPosition ? m_valueText != m_announcedText
                                                           : m_valueText != valueText;
    if (changed && code != ScrollCode::ThumbTrack) {
        m_announcedText = m_valueText;
        application().Announce(m_valueText);
    }
}

bool ScrollBar::ownKey(Key key, ShiftState) {
    switch (key) {
    case Key::Left:
    case Key::Up:
        Scroll(ScrollCode::LineLeft);
        return true;
    case Key::Right:
    case Key::Down:
        Scroll(ScrollCode::LineRight);
        return true;
    case Key::PageUp:
        Scroll(ScrollCode::PageLeft);
        return true;
    case Key::PageDown:
        Scroll(ScrollCode::PageRight);
        return true;
    case Key::Home:
        Scroll(ScrollCode::ToMin);
        return true;
    case Key::End:
        Scroll(ScrollCode::ToMax);
        return true;
    default:
        return false;
    }
}

} // namespace horavell
