/*
 * Checks how a list box keeps its selected index valid and when it tells its owner. The fixture's
 * OnClick records the index after each change, so the recorded list separates silent changes by
 * the program from those made by Select or by keys. The last test covers the text given to a
 * screen reader.
 */
#include "toolkit/ListBox.h"

#include "ToolkitFixture.h"

namespace horavell::test {
namespace {

class ListBoxTest : public ToolkitTest {
protected:
    ListBoxTest() {
        form = newForm("Checks");
        list = add<ListBox>(form, "CheckListBox");
        list->setItems({"first", "second", "third"});
        list->OnClick = [this](Component&) { clicks.push_back(list->ItemIndex()); };
    }

    Form* form;
    ListBox* list;
    std::vector<int> clicks;
};

// The program's selection never runs OnClick; the user's runs it once per real change.
TEST_F(ListBoxTest, OnlyTheUsersNewSelectionRunsOnClick) {
    list->setItemIndex(1);
    list->setItemIndex(7); // outside the lines: none
    EXPECT_EQ(list->ItemIndex(), -1);
    list->Select(2);
    list->Select(2);
    list->Select(-4);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(clicks, (std::vector<int>{2, -1}));
}

TEST_F(ListBoxTest, NewLinesKeepTheSelectionWhileItsIndexHoldsALine) {
    list->setItemIndex(2);
    // Index 2 still holds a line among four, but not among two, where the selection becomes -1.
    // Neither step runs OnClick.
    list->setItems({"a", "b", "c", "d"});
    EXPECT_EQ(list->ItemIndex(), 2);
    list->setItems({"a", "b"});
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ListBoxTest, TheKeysMoveTheSelectionWithinTheLines) {
    // With nothing selected, Up takes the first line. At either end a key is still used up but
    // changes nothing, so seven keys give only five clicks.
    const std::pair<Key, int> moves[] = {
        {Key::Up, 0},   {Key::Down, 1}, {Key::Down, 2}, {Key::Down, 2},
        {Key::Home, 0}, {Key::Up, 0},   {Key::End, 2},
    };
    for (const auto& [key, index] : moves) {
        EXPECT_TRUE(list->ownKey(key, ssNone));
        EXPECT_EQ(list->ItemIndex(), index);
    }
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 2, 0, 2}));
    EXPECT_FALSE(list->ownKey(Key::Left, ssNone));
    // Without lines the box leaves the key to others.
    list->setItems({});
    EXPECT_FALSE(list->ownKey(Key::Down, ssNone));
}

// A screen reader hears each cell of a line after its column's heading.
TEST_F(ListBoxTest, AccessibleItemsReadEachCellAfterItsHeading) {
    list->setItems({"2026-12-19   10:00:00.0   10:00:04   -4.0 s",
                    "2026-12-21   10:00:00.0   10:00:00   +0.0 s   time server", "one cell"});
    EXPECT_EQ(list->AccessibleItem(0), "2026-12-19   10:00:00.0   10:00:04   -4.0 s");
    // Cells are parted by runs of spaces, so the single space in "-4.0 s" stays inside its cell. A
    // fifth cell has no heading among the four and is read bare; an index outside the lines gives
    // an empty text.
    list->setColumns({"Date", "PC time", "true time", "PC ahead (+) or behind (-)"});
    const std::pair<int, std::string> cases[] = {
        {0, "Date 2026-12-19, PC time 10:00:00.0, true time 10:00:04, "
            "PC ahead (+) or behind (-) -4.0 s"},
        {1, "Date 2026-12-21, PC time 10:00:00.0, true time 10:00:00, "
            "PC ahead (+) or behind (-) +0.0 s, time server"},
        {2, "Date one cell"},
        {3, ""},
        {-1, ""},
    };
    for (const auto& [index, spoken] : cases)
        EXPECT_EQ(list->AccessibleItem(index), spoken) << index;
}

} // namespace
} // namespace horavell::test
