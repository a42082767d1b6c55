// The Linux shell port over QSystemTrayIcon: requests kept per icon, mouse actions translated
// into the callback message.
#include "platform/linux/DBusMenuItems.h"
#include "platform/linux/QtTrayShell.h"
#include "tests/qt/QtFixture.h"

#include <cstring>

namespace horavell::test {
namespace {

TEST(TrayMessagesTest, MouseEventsOnTheIconWindowBecomeTheWindowsMouseMessages) {
    EXPECT_EQ(mouseMessage(QEvent::MouseButtonRelease, Qt::LeftButton), 514);
    EXPECT_EQ(mouseMessage(QEvent::MouseButtonDblClick, Qt::LeftButton), 515);
    EXPECT_EQ(mouseMessage(QEvent::MouseButtonRelease, Qt::RightButton), 517);
    EXPECT_EQ(mouseMessage(QEvent::MouseButtonPress, Qt::RightButton), std::nullopt);
    EXPECT_EQ(mouseMessage(QEvent::MouseButtonPress, Qt::LeftButton), std::nullopt);
    EXPECT_EQ(mouseMessage(QEvent::MouseButtonDblClick, Qt::RightButton), std::nullopt);
}

TEST(DBusMenuItemsTest, CaptionsTakeDBusMenusMnemonicsAndOptionsACheckBox) {
    const std::pair<const char*, const char*> labels[] = {
        {"&Tweak...", "_Tweak..."},
        {"Auto &Closedown", "Auto _Closedown"},
        {"R&&D", "R&D"},
        {"snake_case", "snake__case"},
        {"trailing&", "trailing&"},
        {"&_", "__"},
    };
    for (const auto& [caption, label] : labels)
        EXPECT_EQ(dbusMenuLabel(caption), QString(label)) << caption;

    const QVariantMap plain = dbusMenuProperties({"&Help...", false, true, true, false});
    EXPECT_EQ(plain, (QVariantMap{{"label", "_Help..."}, {"enabled", true}, {"visible", false}}))
        << "a check mark on an item that is no option is not shown";
    const QVariantMap option = dbusMenuProperties({"&Display Hints", true, true, false, true});
    EXPECT_EQ(option.value("toggle-type"), "checkmark");
    EXPECT_EQ(option.value("toggle-state"), 1);
    EXPECT_EQ(option.value("enabled"), false);
    EXPECT_EQ(dbusMenuProperties({"x", true, false, true, true}).value("toggle-state"), 0);

    EXPECT_EQ(dbusMenuIndex(dbusMenuId(6), 7), 6);
    EXPECT_EQ(dbusMenuIndex(0, 7), -1) << "the root";
    EXPECT_EQ(dbusMenuIndex(8, 7), -1);
}

class TrayShellTest : public QtTest {
protected:
    TrayShellTest() {
        window = app.allocateMessageWindow(
            [this](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
                received.push_back({msg, wParam, lParam});
                return std::intptr_t{0};
            });
        data.cbSize = 88;
        data.hWnd = window;
        data.uID = 7;
        data.uFlags = NotifyIconFlags::Message | NotifyIconFlags::Icon | NotifyIconFlags::Tip;
        data.uCallbackMessage = 1025;
        std::strcpy(data.szTip, "Horavell");
        runUntil([this] { return shell.sessionBusProbed(); });
    }

    struct Message {
        std::uint32_t msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool operator==(const Message&) const = default;
    };

    QtTrayShell shell{backend};
    WindowHandle window = 0;
    NotifyIconData data;
    std::vector<Message> received;
};

TEST_F(TrayShellTest, AddWithoutANotificationAreaFailsButKeepsTheIconForWhenOneAppears) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has none";
    EXPECT_FALSE(shell.notifyIcon(ShellMessage::Add, data));
    QSystemTrayIcon* icon = shell.trayIcon(window, 7);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->toolTip(), "Horavell");
}

TEST_F(TrayShellTest, ModifyChangesWhatItsFlagsNameAndDeleteTakesTheIconAway) {
    EXPECT_FALSE(shell.notifyIcon(ShellMessage::Modify, data)) << "no such icon yet";
    EXPECT_FALSE(shell.notifyIcon(ShellMessage::Delete, data)) << "no such icon yet";
    shell.notifyIcon(ShellMessage::Add, data);
    std::strcpy(data.szTip, "");
    data.uFlags = NotifyIconFlags::Message | NotifyIconFlags::Icon;
    EXPECT_TRUE(shell.notifyIcon(ShellMessage::Modify, data));
    EXPECT_EQ(shell.trayIcon(window, 7)->toolTip(), "Horavell") << "no tip flag, the tip stays";
    std::strcpy(data.szTip, "Other");
    data.uFlags |= NotifyIconFlags::Tip;
    EXPECT_TRUE(shell.notifyIcon(ShellMessage::Modify, data));
    EXPECT_EQ(shell.trayIcon(window, 7)->toolTip(), "Other");
    EXPECT_TRUE(shell.notifyIcon(ShellMessage::Delete, data));
    EXPECT_EQ(shell.trayIcon(window, 7), nullptr);
    EXPECT_FALSE(shell.notifyIcon(ShellMessage::Delete, data));
}

} // namespace
} // namespace horavell::test
