// The program's own windows and settings code on the real Linux settings store, worked over and
// over as a user would work them, so that the reliability run can kill it in the middle of any
// save: the headless window library stands in for the desktop, fakes for the clock (never the
// machine's) and the tray.
//
//   settings_session MODE FOLDER [SEED]
//
// The settings file is FOLDER/Horavell.ini. Once the program has loaded it, the session writes
// "ready" to standard output and then goes on until it is killed:
//   note    notes time checks, one after another, in the time-check dialog;
//   remove  removes a check at random from the time-check dialog's list;
//   ok      moves the slider, presses OK and brings the window back with Tweak...;
//   exit    switches Display Hints and closes the program (the close saves), then starts it
//           again, and so on.
// Check n of the noted ones has the PC time Start + n hours and the PC 10 + n mod 50 seconds
// ahead; nothing posts to the clock. Exit status 3: the load at a start gave an error.
#include "app/Horavell.h"
#include "platform/linux/IniFileStore.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeClockRemedies.h"
#include "tests/support/FakeHelp.h"
#include "tests/support/FakeInstance.h"
#include "tests/support/FakeLocale.h"
#include "tests/support/FakeShell.h"
#include "tests/support/FakeThreadSignal.h"
#include "tests/support/FakeTimeServer.h"
#include "tests/support/ProgramBackend.h"
#include "toolkit/Application.h"
#include "toolkit/Edit.h"
#include "toolkit/ListBox.h"
#include "toolkit/Menu.h"
#include "toolkit/ScrollBar.h"
#include "ui/Calibration.h"
#include "ui/TimeChecks.h"
#include "ui/TimeChecksText.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace horavell;

namespace {

constexpr std::int64_t HourMs = 3'600'000;
// 5 March 2026, 00:00:00 local time, as ms since 30 December 1899: check 0's PC time.
constexpr std::int64_t StartMs = 46'086LL * 86'400'000;

std::int64_t aheadMsOf(std::int64_t n) {
    return (10 + n % 50) * 1000;
}

std::string twoDigits(unsigned value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

class Session {
public:
    Session(std::string mode, const std::string& folder, unsigned seed)
        : m_mode(std::move(mode)), m_random(seed) {
        files.path = folder + "/horavell";
        files.separators = "/";
    }

    // One run of the program, from its start to its end.
    void run() {
        test::ProgramBackend backend;
        m_backend = &backend;
        backend.onFailure = [](const std::string& message) {
            std::fprintf(stderr, "settings_session: %s\n", message.c_str());
            std::exit(4);
        };
        backend.call([this] { started(); });
        runHoravell(backend, ports);
        m_backend = nullptr;
    }

private:
    TMainForm& form() { return *m_backend->mainForm; }
    TTimeChecksForm& dialog() { return *form().TimeChecksForm; }

    void started() {
        if (!m_backend->messageBoxes().empty())
            std::exit(3);
        if (!m_ready) {
            std::puts("ready");
            std::fflush(stdout);
            m_ready = true;
        }
        if (m_mode == "note" || m_mode == "remove") {
            m_backend->click("CalibrateBitBtn");
            m_backend->click("TimeChecksButton");
        }
        m_backend->call([this] { step(); });
    }

    void step() {
        if (m_mode == "note") {
            const auto& checks = form().state().TimeChecks.checks;
            const std::int64_t n = checks.empty() ? 0 : (checks.back().pcMs - StartMs) / HourMs + 1;
            const std::int64_t pcMs = StartMs + n * HourMs;
            clock.setUtc(recordOfCheckMs(pcMs));
            const SystemTime truth = recordOfCheckMs(pcMs - aheadMsOf(n));
            dialog().TimeEdit->setText(twoDigits(truth.wHour) + ":" + twoDigits(truth.wMinute) +
                                       ":" + twoDigits(truth.wSecond));
            m_backend->click("NoteButton");
        } else if (m_mode == "remove") {
            const auto count = static_cast<int>(form().state().TimeChecks.checks.size());
            // With none left the session waits to be killed.
            if (count > 0) {
                dialog().CheckListBox->Select(
                    std::uniform_int_distribution<int>(0, count - 1)(m_random));
                m_backend->click("RemoveButton");
            }
        } else if (m_mode == "ok") {
            form().MainScrollBar->setPosition(
                std::uniform_int_distribution<int>(-5000, 5000)(m_random));
            m_backend->click("OKBitBtn");
            m_backend->call([this] { form().TweakItmClick(form()); });
        } else {
            m_backend->call([this] { form().DisplayHintsItmClick(form()); });
            m_backend->clickCloseBox();
            return;
        }
        m_backend->call([this] { step(); });
    }

    std::string m_mode;
    std::mt19937 m_random;
    test::ProgramBackend* m_backend = nullptr;
    bool m_ready = false;

public:
    test::FakeClock clock;
    IniFileStore store;
    test::FakeLocale locale;
    test::FakeProgramFiles files;
    test::FakeShell shell;
    test::FakeOsVersion osVersion;
    test::FakeHelp help;
    test::FakeClockRemedies remedies;
    test::FakeInstance instance;
    test::FakeTimeServer timeServers;
    test::FakeThreadSignal saveSignal;
    Ports ports{clock, store,    locale,   files,       shell,     osVersion,
                help,  remedies, instance, timeServers, saveSignal};
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: settings_session note|remove|ok|exit FOLDER [SEED]\n");
        return 1;
    }
    const std::string mode = argv[1];
    if (mode != "note" && mode != "remove" && mode != "ok" && mode != "exit") {
        std::fprintf(stderr, "settings_session: no mode %s\n", mode.c_str());
        return 1;
    }
    Session session(mode, argv[2], argc == 4 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
    for (;;)
        session.run();
}
