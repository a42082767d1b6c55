#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"

#include <string>
#include <vector>

namespace horavell {

// A list of text lines of which the user selects one at most (a single-selection list box),
// with a vertical scroll bar when the lines do not fit. The peer shows the lines and the
// selection, and reads both again from the component on refresh().
class ListBox : public Control {
public:
    explicit ListBox(Component* owner);

    ControlKind controlKind() const override { return ControlKind::ListBox; }

    const std::vector<std::string>& Items() const { return m_items; }
    // New lines; the selection stays on its index while that index still holds a line.
    void setItems(std::vector<std::string> items);
    // The selected line's index, -1 for none.
    int ItemIndex() const { return m_itemIndex; }
    // Selects a line from the program (an index outside the lines selects none); no OnClick.
    void setItemIndex(int index);

    // Runs when the user has selected another line.
    NotifyEvent OnClick;

    // The user selected the line at `index` (mouse, keys or an accessibility tool); OnClick runs
    // when the selection really changed.
    void Select(int index);

    // With the focus: Up and Down to the line before or after the selected one (the first line
    // when none is selected), Home and End to the first and last line.
    bool ownKey(Key key, ShiftState shift) override;

protected:
    bool acceptsFocus() const override { return true; }

private:
    std::vector<std::string> m_items;
    int m_itemIndex = -1;
};

} // namespace horavell
