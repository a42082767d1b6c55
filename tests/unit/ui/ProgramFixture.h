#pragma once

#include "app/Horavell.h"
#include "tests/support/FakePorts.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ProgramBackend.h"
#include "toolkit/Application.h"
#include "toolkit/Menu.h"
#include "toolkit/Peer.h"
#include "toolkit/Timer.h"
#include "toolkit/headless/HeadlessBackend.h"
#include "tray/TrayIcon.h"
#include "ui/Main.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {

// The whole program, run from its entry on the headless backend and fake ports: a program file
// at C:\Tools\clock.exe, its settings in C:\Tools\Horavell.ini, a clock at 10:00:00 on 5 March
// 2026 (local time one hour ahead of UTC) whose tick count follows the timers' clock, and a
// system that has been up for 5 minutes. A test queues what the user does, then calls run();
// a stalled or impossible script fails the test.
class ProgramTest : public ::testing::Test, protected FakePorts {
public:
    static constexpr char IniPath[] = "C:\\Tools\\Horavell.ini";
    static constexpr std::uint32_t Minute = 60'000;

    ProgramTest() {
        backend.onFailure = [](const std::string& message) { ADD_FAILURE() << message; };
        backend.onClockAdvance = [this](std::uint32_t ms) { clock.advance(ms); };
        clock.setUtc(makeTime(2026, 3, 5, 9, 0, 0));
        clock.localOffsetMs = 3'600'000;
        clock.tickCount = 5 * Minute;
    }

    int run() { return runHoravell(backend, ports); }

    // The main window, from a step of the running program.
    TMainForm& form() const { return *backend.mainForm; }

    void putSetting(const std::string& section, const std::string& key, const std::string& value) {
        store.put(IniPath, section, key, value);
    }
    std::optional<std::string> setting(const std::string& section, const std::string& key) const {
        return store.get(IniPath, section, key);
    }

    // A right-click on the notification-area icon, as the shell reports it to the icon's window:
    // the popup menu opens and takes the steps queued next.
    void rightClickTrayIcon() {
        backend.call([this] {
            const WindowHandle window = form().TrayIcon->trayWindow();
            const std::intptr_t rightButtonUp = 517;
            backend.postMessage(window, TTrayIcon::CallbackMessage, 0, rightButtonUp);
        });
    }
    // The menu item of that caption chosen from the icon's menu.
    void chooseFromTray(const std::string& caption) {
        rightClickTrayIcon();
        backend.chooseMenuItem(caption);
    }

    // Runs `check` as a step of the program at this point of the script.
    template <class Check>
    void at(Check check) {
        backend.call([this, check] { check(form()); });
    }

    const HeadlessBackend::Rendered& rendered(const Control& control) const {
        const HeadlessBackend::Rendered* state = backend.rendered(control);
        if (!state)
            throw std::logic_error("the control has no native window");
        return *state;
    }

    ProgramBackend backend;
};

} // namespace horavell::test
