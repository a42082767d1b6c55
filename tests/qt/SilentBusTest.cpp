// The tray on a session bus that takes every connection and never answers, as a stopped or hung
// dbus-daemon does: neither the shell nor an item holds the window's loop up while it waits, and
// once the bus hangs up the tray goes on without it.
#include "platform/linux/QtTrayShell.h"
#include "platform/linux/StatusNotifierItem.h"
#include "tests/qt/QtFixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace horavell::test {
namespace {

// A listening socket in a folder of its own that nobody accepts on, made the session bus of
// the test (DBUS_SESSION_BUS_ADDRESS) while it lives: a client connects, and its first message
// is never read. The bus hangs up (the socket is closed, every connection with it) when the
// test says so, and in any case after a while, so that a program that waits for the bus on the
// loop's thread gets going again and the test reports it instead of hanging.
class SilentBus {
public:
    SilentBus() {
        std::string folder = (std::filesystem::temp_directory_path() / "horavell-silent-XXXXXX");
        if (!mkdtemp(folder.data()))
            throw std::runtime_error("no folder for the silent bus");
        m_folder = folder;
        const std::string path = folder + "/bus";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0 ||
            bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_socket, 16) != 0)
            throw std::runtime_error("the silent bus could not listen");
        if (const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_previousAddress = before;
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
        m_guard = std::thread([this] {
            std::unique_lock lock(m_mutex);
            m_told.wait_for(lock, std::chrono::seconds(15), [this] { return m_hangUpAsked; });
            close(m_socket);
            m_hungUp = true;
        });
    }

    ~SilentBus() {
        hangUp();
        m_guard.join();
        if (m_previousAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        std::filesystem::remove_all(m_folder);
    }

    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    void hangUp() {
        {
            const std::lock_guard lock(m_mutex);
            m_hangUpAsked = true;
        }
        m_told.notify_all();
    }
    // The bus has hung up, told or not.
    bool hungUp() {
        const std::lock_guard lock(m_mutex);
        return m_hungUp;
    }

private:
    std::filesystem::path m_folder;
    int m_socket = -1;
    std::optional<std::string> m_previousAddress;
    std::mutex m_mutex;
    std::condition_variable m_told;
    bool m_hangUpAsked = false;
    bool m_hungUp = false;
    std::thread m_guard;
};

class SilentBusTest : public QtTest {
protected:
    // Runs the loop until a call posted now has run, and says whether the bus was still silent
    // then.
    bool loopTurnsWhileTheBusIsSilent() {
        bool turned = false;
        soon([&turned] { turned = true; });
        runUntil([&turned] { return turned; });
        return !bus.hungUp();
    }

    SilentBus bus;
};

TEST_F(SilentBusTest, AnItemWaitsForTheBusWithoutHoldingTheLoopAndIsLostWhenTheBusHangsUp) {
    bool lost = false;
    StatusNotifierItem::Handlers handlers;
    handlers.lost = [&lost](bool) { lost = true; };
    StatusNotifierItem item(backend, handlers);
    item.setToolTip("Horavell");

    EXPECT_TRUE(loopTurnsWhileTheBusIsSilent());
    EXPECT_FALSE(item.registered());
    EXPECT_FALSE(item.lost());
    item.registerWithWatcher(); // nothing to register yet: no call goes out, nothing waits

    bus.hangUp();
    runUntil([&lost] { return lost; });
    EXPECT_TRUE(item.lost());
    EXPECT_FALSE(item.registered());
}

TEST_F(SilentBusTest, TheShellStartsWithoutWaitingForTheBusAndHasNoAreaUntilItKnows) {
    QtTrayShell shell(backend);
    EXPECT_TRUE(loopTurnsWhileTheBusIsSilent());
    EXPECT_FALSE(shell.sessionBusProbed());
    EXPECT_FALSE(shell.hasNotificationArea());

    // A bus that hangs up is no bus: the shell goes on as without one.
    bus.hangUp();
    runUntil([&shell] { return shell.sessionBusProbed(); });
    EXPECT_FALSE(shell.hostRegistered());
    EXPECT_FALSE(shell.hasNotificationArea()) << "the offscreen platform has no tray";
}

} // namespace
} // namespace horavell::test
