#include "toolkit/MenuKeyboard.h"

#include "toolkit/Menu.h"
#include "toolkit/Mnemonic.h"

#include <cctype>

namespace horavell {

MenuKeyboard::MenuKeyboard(const PopupMenu& menu) {
    int column = 0;
    int row = 0;
    for (MenuItem* item : menu.Items()) {
        if (!item->Visible())
            continue;
        if (item->Break() && !m_items.empty()) {
            ++column;
            row = 0;
        }
        m_items.push_back({item, mnemonicLetter(item->Caption()), item->Enabled(), column, row++});
    }
    m_columns = m_items.empty() ? 0 : column + 1;
}

bool MenuKeyboard::usable(int index) const {
    return index >= 0 && index < static_cast<int>(m_items.size()) &&
           m_items[static_cast<std::size_t>(index)].enabled;
}

int MenuKeyboard::nextEnabled(int from, int step) const {
    const int count = static_cast<int>(m_items.size());
    for (int i = 1; i <= count; ++i) {
        const int index = ((from + step * i) % count + count) % count;
        if (usable(index))
            return index;
    }
    return -1;
}

int MenuKeyboard::inNeighbourColumn(int step) const {
    const Item& current = m_items[static_cast<std::size_t>(m_highlighted)];
    for (int hop = 1; hop < m_columns; ++hop) {
        const int column = ((current.column + step * hop) % m_columns + m_columns) % m_columns;
        int best = -1;
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
            const Item& item = m_items[static_cast<std::size_t>(i)];
            if (item.column != column || !item.enabled)
                continue;
            if (best < 0 || item.row <= current.row)
                best = i;
        }
        if (best >= 0)
            return best;
    }
    return m_highlighted;
}

MenuKeyboard::Outcome MenuKeyboard::press(Key key) {
    switch (key) {
    case Key::Escape:
        return Outcome::Closed;
    case Key::Enter:
        return choose(m_highlighted) ? Outcome::Chosen : Outcome::Open;
    case Key::Up:
        highlight(nextEnabled(m_highlighted < 0 ? 0 : m_highlighted, -1));
        return Outcome::Open;
    case Key::Down:
    case Key::Left:
    case Key::Right:
        if (m_highlighted < 0)
            highlight(nextEnabled(-1, 1));
        else if (key == Key::Down)
            highlight(nextEnabled(m_highlighted, 1));
        else
            highlight(inNeighbourColumn(key == Key::Right ? 1 : -1));
        return Outcome::Open;
    default:
        break;
    }
    const int code = static_cast<int>(key);
    if (!std::isalnum(code))
        return Outcome::Open;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        if (m_items[static_cast<std::size_t>(i)].letter == code && choose(i))
            return Outcome::Chosen;
    return Outcome::Open;
}

void MenuKeyboard::highlight(int index) {
    m_highlighted = index >= 0 && index < static_cast<int>(m_items.size()) ? index : -1;
}

bool MenuKeyboard::choose(int index) {
    if (!usable(index))
        return false;
    m_chosen = index;
    return true;
}

} // namespace horavell
