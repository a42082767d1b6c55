#include "toolkit/ListBox.h"

#include "toolkit/Peer.h"

#include <algorithm>
#include <utility>

namespace horavell {

ListBox::ListBox(Component* owner) : Control(owner) {
    setTabStop(true);
    setColor(Color::Window);
}

void ListBox::setItems(std::vector<std::string> items) {
    m_items = std::move(items);
    if (m_itemIndex >= static_cast<int>(m_items.size()))
        m_itemIndex = -1;
    toPeer([](ControlPeer& peer) { peer.refresh(); });
}

void ListBox::setItemIndex(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        index = -1;
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    toPeer([](ControlPeer& peer) { peer.refresh(); });
}

void ListBox::setColumns(std::vector<std::string> headings) {
    m_columns = std::move(headings);
    toPeer([](ControlPeer& peer) { peer.accessibilityChanged(); });
}

std::string ListBox::AccessibleItem(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return {};
    const std::string_view line = m_items[static_cast<std::size_t>(index)];
    if (m_columns.empty())
        return std::string(line);
    std::string spoken;
    std::size_t column = 0;
    for (std::size_t start = 0; start <= line.size(); ++column) {
        const std::size_t gap = std::min(line.find(ColumnGap, start), line.size());
        if (!spoken.empty())
            spoken += ", ";
        if (column < m_columns.size())
            spoken += m_columns[column] + " ";
        spoken += line.substr(start, gap - start);
        start = gap + ColumnGap.size();
    }
    return spoken;
}

void ListBox::Select(int index) {
    const int before = m_itemIndex;
    setItemIndex(index);
    if (m_itemIndex != before && OnClick)
        OnClick(*this);
}

bool ListBox::ownKey(Key key, ShiftState) {
    if (m_items.empty())
        return false;
    const int last = static_cast<int>(m_items.size()) - 1;
    switch (key) {
    case Key::Up:
        Select(m_itemIndex < 0 ? 0 : std::max(0, m_itemIndex - 1));
        return true;
    case Key::Down:
        Select(m_itemIndex < 0 ? 0 : std::min(last, m_itemIndex + 1));
        return true;
    case Key::Home:
        Select(0);
        return true;
    case Key::End:
        Select(last);
        return true;
    default:
        return false;
    }
}

} // namespace horavell
