/*
 * Checks the keyboard handling of an open popup menu without showing one. A MenuKeyboard is built
 * from a PopupMenu, lays its visible items out in columns and rows, and then takes one key at a
 * time. Each press answers whether the menu stays open, closes or has a choice, while highlighted
 * and chosen give indexes into the visible items. The tests build a new MenuKeyboard for each
 * case, so no highlight carries over.
 */
#include "toolkit/MenuKeyboard.h"

#include "ToolkitFixture.h"
#include "toolkit/Menu.h"

#include <initializer_list>

namespace horavell::test {
namespace {

using Outcome = MenuKeyboard::Outcome;

// The tray menu's shape: three columns, here with two items disabled and one hidden.
//   0 &Tweak...          3 &Help... (disabled)   5 &Exit
//   1 &Display Hints     4 &About
//   2 Auto &Closedown (disabled)
class MenuKeyboardTest : public ToolkitTest {
protected:
    MenuKeyboardTest() {
        item("&Tweak...");
        item("&Display Hints");
        item("Auto &Closedown")->setEnabled(false);
        // A hidden item takes no index: Help, added after it, is number 3 and not 4.
        item("&Minimize on Run")->setVisible(false);
        item("&Help...")->setBreak(true);
        // Help is the last item at this point, so this must come before About is added.
        menu->Items().back()->setEnabled(false);
        item("&About");
        item("&Exit")->setBreak(true);
    }
    MenuItem* item(const std::string& caption) {
        auto* it = new MenuItem(menu);
        it->setCaption(caption);
        return it;
    }

    // Initialised before the constructor body runs, which is what lets item() use it there.
    PopupMenu* menu = new PopupMenu(&app);
};

// A break starts a new column and the row count begins again at 0, so Help is at column 1, row 0,
// and About below it at row 1.
TEST_F(MenuKeyboardTest, TheVisibleItemsInColumnsAndRows) {
    const MenuKeyboard keys(*menu);
    const struct {
        char letter;
        bool enabled;
        int column;
        int row;
    } expected[] = {{'T', true, 0, 0},  {'D', true, 0, 1}, {'C', false, 0, 2},
                    {'H', false, 1, 0}, {'A', true, 1, 1}, {'E', true, 2, 0}};
    // Stops the test on a mismatch, as the loop below indexes the expected array by the real item
    // count.
    ASSERT_EQ(keys.items().size(), std::size(expected));
    for (std::size_t i = 0; i < keys.items().size(); ++i) {
        const MenuKeyboard::Item& shown = keys.items()[i];
        EXPECT_EQ(shown.letter, expected[i].letter) << i;
        EXPECT_EQ(shown.enabled, expected[i].enabled) << i;
        EXPECT_EQ(shown.column, expected[i].column) << i;
        EXPECT_EQ(shown.row, expected[i].row) << i;
    }
    EXPECT_EQ(keys.highlighted(), -1);
}

// Up and Down walk the flat index and wrap, skipping disabled items: Down from 1 passes 2 and 3
// and lands on 4. Right and Left keep the row where they can. From 4, in row 1, Right finds only
// row 0 in the last column and takes 5; from 0 it meets the disabled Help and takes 4.
TEST_F(MenuKeyboardTest, KeysMoveTheHighlightOverEnabledItemsOnly) {
    const struct {
        const char* what;
        int from; // the highlight before the keys, -1 for none
        std::initializer_list<Key> keys;
        int highlighted;
    } cases[] = {
        {"Down from none takes the first", -1, {Key::Down}, 0},
        {"Up from none takes the last", -1, {Key::Up}, 5},
        {"Right from none takes the first", -1, {Key::Right}, 0},
        {"Down passes disabled items", 1, {Key::Down}, 4},
        {"Down from the last goes round", 5, {Key::Down}, 0},
        {"Up from the first goes round", 0, {Key::Up}, 5},
        {"Up passes disabled items", 4, {Key::Up}, 1},
        {"Right keeps the row", 1, {Key::Right}, 4},
        {"Right to a shorter column takes its last enabled", 4, {Key::Right}, 5},
        {"Right from the last column goes round", 5, {Key::Right}, 0},
        {"Left from the first column goes round", 0, {Key::Left}, 5},
        {"Left keeps the row", 4, {Key::Left}, 1},
        {"Right to a row whose item is disabled takes the column's first enabled",
         0,
         {Key::Right},
         4},
        {"a key of no use leaves it", 1, {Key::Tab, Key::Space, Key::Home}, 1},
        {"the pointer may rest on a disabled item", 2, {}, 2},
        {"Down from a disabled item", 2, {Key::Down}, 4},
    };
    for (const auto& c : cases) {
        MenuKeyboard keys(*menu);
        // Sets the start directly, as the pointer would, so it may be a disabled item.
        keys.highlight(c.from);
        for (const Key key : c.keys)
            EXPECT_EQ(keys.press(key), Outcome::Open) << c.what;
        EXPECT_EQ(keys.highlighted(), c.highlighted) << c.what;
    }
}

// A letter chooses its item at once, wherever the highlight is, and in either case. A disabled
// item is chosen neither by its letter nor by Enter; the menu then stays open. The chosen index is
// -1 for each outcome but Chosen.
TEST_F(MenuKeyboardTest, EnterAndLettersChooseEnabledItemsEscapeCloses) {
    const struct {
        const char* what;
        int from;
        Key key;
        Outcome outcome;
        int chosen;
    } cases[] = {
        {"a letter", -1, letterKey('a'), Outcome::Chosen, 4},
        {"a letter of another column than the highlight", 0, letterKey('E'), Outcome::Chosen, 5},
        {"the letter of a disabled item", -1, letterKey('c'), Outcome::Open, -1},
        {"a letter of no item", -1, letterKey('q'), Outcome::Open, -1},
        {"Enter on the highlight", 1, Key::Enter, Outcome::Chosen, 1},
        {"Enter on a disabled highlight", 3, Key::Enter, Outcome::Open, -1},
        {"Enter with nothing highlighted", -1, Key::Enter, Outcome::Open, -1},
        {"Escape", 1, Key::Escape, Outcome::Closed, -1},
    };
    for (const auto& c : cases) {
        MenuKeyboard keys(*menu);
        keys.highlight(c.from);
        EXPECT_EQ(keys.press(c.key), c.outcome) << c.what;
        EXPECT_EQ(keys.chosen(), c.chosen) << c.what;
    }
}

TEST_F(MenuKeyboardTest, AMenuOfDisabledItemsOrNoneHighlightsNothing) {
    for (MenuItem* shown : menu->Items())
        shown->setEnabled(false);
    // The first pass uses the fixture's menu with its items all disabled, the second a menu
    // without items. Moving must end in both instead of searching round for an enabled item for
    // ever.
    for (const bool empty : {false, true}) {
        PopupMenu none(&app);
        MenuKeyboard keys(empty ? none : *menu);
        for (const Key key : {Key::Down, Key::Up, Key::Right, Key::Left, Key::Enter})
            EXPECT_EQ(keys.press(key), Outcome::Open);
        EXPECT_EQ(keys.highlighted(), -1);
        EXPECT_EQ(keys.press(letterKey('T')), Outcome::Open);
        // Escape needs no item to close the menu.
        EXPECT_EQ(keys.press(Key::Escape), Outcome::Closed);
    }
}

} // namespace
} // namespace horavell::test
