#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"

#include <string>
#include <string_view>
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

    // A line of cells in columns separates them by ColumnGap; Columns are the columns' headings
    // (none: the lines are no cells). Assistive technology reads a line cell by cell, each after
    // its heading (AccessibleItem).
    static constexpr std::string_view ColumnGap = "   ";
    const std::vector<std::string>& Columns() const { return m_columns; }
    void setColumns(std::vector<std::string> headings);
    // The line at `index` as assistive technology reads it: "Date 2026-12-19, PC time 10:00:00"
    // for headings "Date" and "PC time"; cells beyond the headings as they are, a line of no
    // columns as it is; empty for an index outside the lines.
    std::string AccessibleItem(int index) const;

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
    std::vector<std::string> m_columns;
    int m_itemIndex = -1;
};

} // namespace horavell
