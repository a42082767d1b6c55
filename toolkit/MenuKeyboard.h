#pragma once

#include "toolkit/Input.h"

#include <vector>

namespace horavell {

class MenuItem;
class PopupMenu;

// The keyboard of an open popup menu that the program draws itself (the Qt backend's; the
// headless backend runs it as the user's keys), given the menu's visible items:
// - Down and Up highlight the next or the previous enabled item, round from the last to the
//   first and back; with nothing highlighted Down (and Left and Right) take the first enabled
//   item, Up the last.
// - Right and Left go to the neighbouring column, round again: to its last enabled item at the
//   highlighted one's row or above, else its first enabled one; a column of disabled items only
//   is passed over.
// - Enter chooses the highlighted item; Escape closes the menu without a choice.
// - A letter or digit chooses the first enabled item that it marks (toolkit/Mnemonic.h), upper
//   or lower case alike; a letter that marks none does nothing.
// A disabled item is never chosen and never highlighted by a key; the pointer may highlight it.
// The Win32 backend shows the system's own menu, whose keyboard is the system's.
class MenuKeyboard {
public:
    struct Item {
        MenuItem* item = nullptr;
        char letter = 0; // upper case; 0 for none
        bool enabled = true;
        int column = 0; // from 0, a new one at each item marked Break after the first
        int row = 0;    // from 0 in its column
    };
    enum class Outcome { Open, Chosen, Closed };

    explicit MenuKeyboard(const PopupMenu& menu);

    const std::vector<Item>& items() const { return m_items; }
    // The index of the highlighted item; -1 for none.
    int highlighted() const { return m_highlighted; }
    // The index of the chosen item once the outcome was Chosen; -1 before.
    int chosen() const { return m_chosen; }

    Outcome press(Key key);
    // The pointer over an item, or over none (-1).
    void highlight(int index);
    // Chooses the item as Enter on it would: false, and nothing chosen, for a disabled one or an
    // index out of range.
    bool choose(int index);

private:
    bool usable(int index) const;
    // The next enabled item from `from` in steps of `step` (1 or -1), round; -1 for none.
    int nextEnabled(int from, int step) const;
    int inNeighbourColumn(int step) const;

    std::vector<Item> m_items;
    int m_columns = 0;
    int m_highlighted = -1;
    int m_chosen = -1;
};

} // namespace horavell
