// The popup menu drawn by the Qt backend: the tray menu's three columns with their check marks,
// choosing by letter, arrow keys and the mouse, dismissing.
#include "tests/qt/QtFixture.h"
#include "toolkit/Menu.h"
#include "toolkit/qt/QtMenuPopup.h"

#include <QAccessible>
#include <QTest>

namespace horavell::test {
namespace {

class MenuPopupTest : public QtTest {
protected:
    MenuPopupTest() {
        struct Item {
            const char* caption;
            bool checked;
            bool columnBreak;
        };
        const Item items[] = {{"&Tweak...", false, false},
                              {"&Display Hints", true, false},
                              {"Auto &Closedown", false, false},
                              {"&Minimize on Run", true, false},
                              {"&Help...", false, true},
                              {"&About", false, false},
                              {"&Exit", false, true}};
        for (const Item& item : items) {
            auto* menuItem = new MenuItem(menu);
            menuItem->setCaption(item.caption);
            menuItem->setChecked(item.checked);
            menuItem->setBreak(item.columnBreak);
        }
    }

    static MenuPopup& openPopup() {
        auto* popup = dynamic_cast<MenuPopup*>(QApplication::activePopupWidget());
        if (!popup)
            throw std::logic_error("no menu is open");
        return *popup;
    }

    // Pops the menu up at (100, 100), runs `act` on the open menu, returns the choice.
    MenuItem* popUp(std::function<void(MenuPopup&)> act) {
        soon([act] { act(openPopup()); });
        return backend.popupMenu(*menu, {100, 100});
    }

    PopupMenu* menu = new PopupMenu(&app);
};

TEST_F(MenuPopupTest, ItemsLieInThreeColumnsWithNoDividingLine) {
    popUp([](MenuPopup& popup) {
        const auto& entries = popup.entries();
        ASSERT_EQ(entries.size(), 7u);
        const int columns[] = {0, 0, 0, 0, 1, 1, 2};
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].column, columns[i]) << i;
        for (int i : {1, 2, 3, 5})
            EXPECT_EQ(entries[i].rect.left(), entries[i - 1].rect.left());
        for (int i : {1, 2, 3, 5})
            EXPECT_EQ(entries[i].rect.top(), entries[i - 1].rect.bottom() + 1);
        // Each column heads at the top, right next to the previous one.
        for (int head : {4, 6}) {
            EXPECT_EQ(entries[head].rect.top(), entries[0].rect.top());
            EXPECT_EQ(entries[head].rect.left(), entries[head - 1].rect.right() + 1);
        }
        EXPECT_EQ(popup.pos(), QPoint(100, 100));
        popup.hide();
    });
}

TEST_F(MenuPopupTest, CheckedItemsShowACheckMarkLeftOfTheirCaption) {
    popUp([](MenuPopup& popup) {
        const QImage image = popup.grab().toImage();
        const auto& entries = popup.entries();
        // The check mark's column: the left part of the item up to the caption.
        const auto inkInCheckColumn = [&](const QRect& rect) {
            const QColor face = popup.palette().color(QPalette::Window);
            int ink = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x < rect.left() + 16; ++x)
                    if (image.pixelColor(x, y) != face)
                        ++ink;
            return ink;
        };
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(inkInCheckColumn(entries[i].rect) > 0, entries[i].checked) << i;
        popup.hide();
    });
}

TEST_F(MenuPopupTest, ChoosingByLetterArrowsOrMouseReturnsTheItemDismissingReturnsNone) {
    struct Case {
        const char* what;
        std::function<void(MenuPopup&)> act;
        int chosen; // index, or -1 for none
    };
    const Case cases[] = {
        {"the letter after &", [](MenuPopup& p) { QTest::keyClick(&p, Qt::Key_C); }, 2},
        {"the letter of the last column", [](MenuPopup& p) { QTest::keyClick(&p, Qt::Key_E); }, 6},
        {"down twice and Enter",
         [](MenuPopup& p) {
             QTest::keyClick(&p, Qt::Key_Down);
             QTest::keyClick(&p, Qt::Key_Down);
             QTest::keyClick(&p, Qt::Key_Return);
         },
         1},
        {"right to the next column and Enter",
         [](MenuPopup& p) {
             QTest::keyClick(&p, Qt::Key_Down);
             QTest::keyClick(&p, Qt::Key_Right);
             QTest::keyClick(&p, Qt::Key_Return);
         },
         4},
        {"a click on an item",
         [](MenuPopup& p) {
             QTest::mouseClick(&p, Qt::LeftButton, {}, p.entries()[5].rect.center());
         },
         5},
        {"Esc", [](MenuPopup& p) { QTest::keyClick(&p, Qt::Key_Escape); }, -1},
        {"Ctrl and a letter, a control character",
         [](MenuPopup& p) {
             QTest::keyClick(&p, Qt::Key_C, Qt::ControlModifier);
             QTest::keyClick(&p, Qt::Key_Escape);
         },
         -1},
        {"a letter of no item",
         [](MenuPopup& p) {
             QTest::keyClick(&p, Qt::Key_Q);
             QTest::keyClick(&p, Qt::Key_Escape);
         },
         -1},
    };
    for (const Case& c : cases) {
        MenuItem* chosen = popUp(c.act);
        MenuItem* expected =
            c.chosen < 0 ? nullptr : menu->Items()[static_cast<std::size_t>(c.chosen)];
        EXPECT_EQ(chosen, expected) << c.what;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.what;
    }
}

// Where the compositor keeps the pointer from the menu (XWayland), a click beside it still moves
// the keyboard focus to what was clicked.
TEST_F(MenuPopupTest, TheFocusGoingToAnotherWindowDismissesTheMenu) {
    QWidget other;
    other.setGeometry(400, 400, 100, 50);
    other.show();
    MenuItem* chosen = popUp([&other](MenuPopup& popup) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() != nullptr; }));
        EXPECT_EQ(QGuiApplication::focusWindow(), popup.windowHandle());
        other.windowHandle()->requestActivate();
    });
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenuPopupTest, DisabledAndHiddenItemsCannotBeChosen) {
    menu->Items()[2]->setEnabled(false);
    menu->Items()[6]->setVisible(false);
    MenuItem* chosen = popUp([](MenuPopup& popup) {
        EXPECT_EQ(popup.entries().size(), 6u);
        EXPECT_EQ(popup.entries().back().column, 1) << "the hidden item's column is gone";
        QTest::keyClick(&popup, Qt::Key_C);
        QTest::keyClick(&popup, Qt::Key_E);
        QTest::keyClick(&popup, Qt::Key_A);
    });
    EXPECT_EQ(chosen, menu->Items()[5]);
}

TEST_F(MenuPopupTest, AMenuThatWouldLeaveTheScreenOpensBesideThePoint) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint corner = screen.bottomRight();
    soon([corner] {
        MenuPopup& popup = openPopup();
        EXPECT_EQ(popup.geometry().bottomRight(), corner - QPoint(1, 1));
        popup.hide();
    });
    backend.popupMenu(*menu, {corner.x(), corner.y()});
}

TEST_F(MenuPopupTest, AssistiveTechnologyReadsTheItemsAndPressChoosesOneAsEnterDoes) {
    const MenuItem* chosen = popUp([](MenuPopup& popup) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&popup);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->role(), QAccessible::PopupMenu);
        ASSERT_EQ(shown->childCount(), 7);
        const char* names[] = {
            "Tweak...", "Display Hints", "Auto Closedown", "Minimize on Run", "Help...",
            "About",    "Exit"};
        const bool checked[] = {false, true, false, true, false, false, false};
        for (int i = 0; i < 7; ++i) {
            QAccessibleInterface* item = shown->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::MenuItem);
            EXPECT_EQ(item->text(QAccessible::Name), names[i]);
            EXPECT_EQ(item->state().checked, checked[i]) << names[i];
            EXPECT_EQ(shown->indexOfChild(item), i);
        }
        QTest::keyClick(&popup, Qt::Key_Down);
        EXPECT_EQ(shown->focusChild(), shown->child(0)) << "the selected item has the focus";
        shown->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    EXPECT_EQ(chosen, menu->Items()[2]);
}

} // namespace
} // namespace horavell::test
