/*
 * Runs popup menus on the headless backend and checks when a chosen item's OnClick runs. The
 * fixture logs clicks, returns from Popup and timer ticks in one list, so their order can be
 * compared. The tests script the user's answers with chooseMenuItem or dismissMenu, which name an
 * item by its caption, ampersand included, and then run the queue.
 */
#include "toolkit/Menu.h"

#include "ToolkitFixture.h"
#include "toolkit/Timer.h"

namespace horavell::test {
namespace {

class MenuTest : public ToolkitTest {
protected:
    MenuTest() {
        menu = new PopupMenu(&app);
        item("&Tweak...", false);
        item("&Display Hints", false)->setChecked(true);
        item("&Help...", true);
        item("&Exit", true);
    }
    MenuItem* item(const std::string& caption, bool columnBreak) {
        auto* it = new MenuItem(menu);
        it->setCaption(caption);
        it->setBreak(columnBreak);
        it->OnClick = [this, caption](Component&) { log.push_back("clicked " + caption); };
        return it;
    }
    // A right-button release on a message window pops the menu up, as the tray icon does.
    WindowHandle trayWindow() {
        return app.allocateMessageWindow(
            [this](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) -> std::intptr_t {
                if (msg == 1025 && lParam == 517) {
                    const Point at = app.cursorPos();
                    menu->Popup(at.x, at.y);
                    log.push_back("popup returned");
                }
                return 0;
            });
    }

    PopupMenu* menu;
    std::vector<std::string> log;
};

TEST_F(MenuTest, TheChosenItemRunsAsACommandAfterThePopupHasReturned) {
    backend.setCursorPos({700, 740});
    const WindowHandle window = trayWindow();
    backend.queueMessage(window, 1025, 0, 517);
    // Each popup takes one answer: the first chooses Exit, the second is dismissed.
    backend.chooseMenuItem("&Exit");
    backend.queueMessage(window, 1025, 0, 517);
    backend.dismissMenu();
    backend.runQueued();
    // The click comes after the first Popup has returned, and the dismissed menu adds no click.
    EXPECT_EQ(log, (std::vector<std::string>{"popup returned", "clicked &Exit", "popup returned"}));

    ASSERT_EQ(backend.menus().size(), 2u);
    EXPECT_EQ(backend.menus()[0].at, (Point{700, 740}));
    const auto& items = backend.menus()[0].items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].caption, "&Display Hints");
    EXPECT_TRUE(items[1].checked);
    EXPECT_FALSE(items[1].columnBreak);
    EXPECT_TRUE(items[2].columnBreak);
}

TEST_F(MenuTest, TicksKeepArrivingWhileTheMenuIsOpen) {
    auto* timer = new Timer(&app);
    // The timer stays off until its handler is in place.
    timer->setEnabled(false);
    timer->OnTimer = [this](Component&) { log.push_back("tick"); };
    timer->setEnabled(true);
    backend.call([this] { menu->Popup(0, 0); });
    // The menu has no answer yet, so both ticks have to arrive while it is open.
    backend.advance(2000);
    backend.chooseMenuItem("&Tweak...");
    backend.runQueued();
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick", "clicked &Tweak..."}));
}

TEST_F(MenuTest, AnItemGoneBeforeItsCommandRunsIsSkipped) {
    MenuItem* exit = menu->Items().back();
    backend.call([&] {
        menu->Popup(0, 0);
        // Popup has returned with Exit chosen, but its command has yet to run. That command must
        // then find its item gone and do nothing; the menu drops the item too, leaving three of
        // four.
        delete exit;
    });
    backend.chooseMenuItem("&Exit");
    backend.runQueued();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(menu->Items().size(), 3u);
}

TEST_F(MenuTest, ChoosingAnItemTheMenuDoesNotOfferFails) {
    std::string reported;
    // Captures the failure's message, so that the test can check its text as well as the
    // exception.
    backend.onFailure = [&](const std::string& message) { reported = message; };
    menu->Items()[0]->setEnabled(false);
    backend.chooseMenuItem("&Tweak...");
    EXPECT_THROW(menu->Popup(0, 0), HeadlessFailure);
    EXPECT_NE(reported.find("no such item"), std::string::npos) << reported;
}

} // namespace
} // namespace horavell::test
