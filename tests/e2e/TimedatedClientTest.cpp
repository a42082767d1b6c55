// The clock set through the time service, against the test time service on a private bus.
// Run through with_test_bus.py, which starts that bus; TestBusMain refuses to run on any other.

#include "platform/linux/TimedatedClient.h"

#include "core/DateTime.h"
#include "platform/linux/LinuxClock.h"
#include "tests/e2e/TestTimeService.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <systemd/sd-bus.h>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {
namespace {

bool moved(ClockSetting& setting) {
    const auto answer = answerOf(setting);
    return answer && answer->set;
}

TEST(TimedatedClient, AsksTimedatedForARelativeInteractiveMove) {
    TestTimeService service;
    TimedatedClient client;
    for (const std::int64_t microseconds : {13'000LL, -5'000'000LL, 7'200'000'000LL, 0LL}) {
        const auto answer = answerOf(*client.setTimeRelative(microseconds));
        ASSERT_TRUE(answer) << microseconds;
        EXPECT_TRUE(answer->set) << client.lastError();
        EXPECT_EQ(answer->movedMs, static_cast<double>(microseconds) / 1000);
        EXPECT_EQ(client.lastError(), "");
    }
    EXPECT_EQ(service.calls(), (std::vector<Call>{{13'000, true, true, true, "set"},
                                                  {-5'000'000, true, true, true, "set"},
                                                  {7'200'000'000, true, true, true, "set"},
                                                  {0, true, true, true, "set"}}));
}

// The request returns at once, and asking for its answer never waits: while the service
// stalls (a polkit prompt open), the answer is simply not there yet.
TEST(TimedatedClient, WaitsForNothingWhileTheServiceHasNotAnswered) {
    TestTimeService service;
    service.control("Stall", "b", 1);
    TimedatedClient client;
    const auto asked = std::chrono::steady_clock::now();
    const auto setting = client.setTimeRelative(25'000);
    for (int i = 0; i < 50 && service.calls().empty(); ++i) {
        EXPECT_FALSE(setting->answer());
        timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    ASSERT_EQ(service.calls(), (std::vector<Call>{{25'000, true, true, true, "stalled"}}));
    EXPECT_FALSE(setting->answer());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    service.control("Stall", "b", 0); // the user answered the prompt
    EXPECT_TRUE(moved(*setting));
}

TEST(TimedatedClient, TheLinuxClockPostsThroughIt) {
    TestTimeService service;
    TimedatedClient client;
    LinuxClock clock(client);
    const ClockReading reading = clock.GetSystemTime();
    const SystemTime requested =
        dateTimeToSystemTime(addDays(systemTimeToDateTime(reading.utc), 7200.0 / msPerDay));
    EXPECT_TRUE(moved(*clock.SetSystemTime(reading, requested)));
    EXPECT_EQ(service.calls(), (std::vector<Call>{{7'200'000, true, true, true, "set"}}));
}

TEST(TimedatedClient, ReportsEachRefusalWithItsCauseAndRecovers) {
    struct Case {
        const char* what;
        std::function<void(TestTimeService&)> refuse;
        ClockTrouble trouble;
        std::string error; // the start of lastError
    };
    const Case cases[] = {
        {"automatic time synchronisation on", [](TestTimeService& s) { s.setNtp(true); },
         ClockTrouble::AutomaticSync,
         "org.freedesktop.timedate1: automatic time synchronisation (NTP) is on"},
        {"timedated's own refusal for it",
         [](TestTimeService& s) {
             s.control("Refuse", "ss", "org.freedesktop.timedate1.AutomaticTimeSyncEnabled",
                       "Automatic time synchronization is enabled");
         },
         ClockTrouble::AutomaticSync,
         "org.freedesktop.timedate1.AutomaticTimeSyncEnabled: Automatic time synchronization is "
         "enabled"},
        {"polkit denies the user",
         [](TestTimeService& s) {
             s.control("Refuse", "ss", "org.freedesktop.DBus.Error.AccessDenied", "Access denied");
         },
         ClockTrouble::NotAuthorized, "org.freedesktop.DBus.Error.AccessDenied: Access denied"},
        {"nobody serves timedate1", [](TestTimeService& s) { s.control("Serve", "b", 0); },
         ClockTrouble::NoService, "org.freedesktop.DBus.Error.ServiceUnknown: "},
        {"the service never answers", [](TestTimeService& s) { s.control("Stall", "b", 1); },
         ClockTrouble::NoAnswer, "org.freedesktop.DBus.Error.NoReply: Method call timed out"},
        {"an error the program does not know",
         [](TestTimeService& s) { s.control("Refuse", "ss", "org.example.Strange", "odd"); },
         ClockTrouble::None, "org.example.Strange: odd"},
        // Reported cut to a sane length, to stderr as well as to the window.
        {"an error text of a megabyte",
         [](TestTimeService& s) {
             s.control("Refuse", "ss", "org.example.Chatty", std::string(1 << 20, 'x').c_str());
         },
         ClockTrouble::None, "org.example.Chatty: xxxxxxxx"},
    };
    for (const auto& c : cases) {
        TestTimeService service;
        TimedatedClient client(std::chrono::milliseconds(300));
        c.refuse(service);
        const auto answer = answerOf(*client.setTimeRelative(1000));
        ASSERT_TRUE(answer) << c.what;
        EXPECT_FALSE(answer->set) << c.what;
        EXPECT_EQ(answer->trouble, c.trouble) << c.what;
        EXPECT_EQ(answer->detail, client.lastError()) << c.what;
        EXPECT_LE(client.lastError().size(), maxTroubleDetail) << c.what;
        EXPECT_EQ(client.lastError().rfind(c.error, 0), 0u) << c.what << ": " << client.lastError();

        TestTimeService healthy; // back to answering
        EXPECT_TRUE(moved(*client.setTimeRelative(2000))) << c.what << ": " << client.lastError();
        EXPECT_EQ(client.lastError(), "");
    }
}

// Automatic synchronisation on: timedated would refuse, so nothing is asked of it or of polkit.
TEST(TimedatedClient, SendsNothingWhileAutomaticSynchronisationIsOn) {
    TestTimeService service;
    service.setNtp(true);
    TimedatedClient client;
    const auto answer = answerOf(*client.setTimeRelative(1000));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->trouble, ClockTrouble::AutomaticSync);
    EXPECT_TRUE(service.calls().empty());
    EXPECT_TRUE(service.checks().empty());
}

// polkit is asked without a prompt first, for this connection: a password it would ask for is
// told with the answer, and without polkit timedated decides alone.
TEST(TimedatedClient, TellsWhenThePostingAskedForAPassword) {
    const struct {
        const char* polkit;
        ClockTrouble trouble;
        std::size_t checks;
    } cases[] = {
        {"yes", ClockTrouble::None, 1},
        {"challenge", ClockTrouble::PasswordAsked, 1},
        {"no", ClockTrouble::None, 1},
        {"absent", ClockTrouble::None, 0},
    };
    for (const auto& c : cases) {
        TestTimeService service;
        service.control("Authorize", "s", c.polkit);
        TimedatedClient client;
        const auto answer = answerOf(*client.setTimeRelative(4000));
        ASSERT_TRUE(answer) << c.polkit;
        EXPECT_TRUE(answer->set) << c.polkit;
        EXPECT_EQ(answer->trouble, c.trouble) << c.polkit;
        EXPECT_EQ(service.checks(),
                  std::vector<std::string>(c.checks,
                                           "system-bus-name org.freedesktop.timedate1.set-time 0"))
            << c.polkit;
        EXPECT_EQ(service.calls(), (std::vector<Call>{{4000, true, true, true, "set"}}));
    }
}

TEST(TimedatedClient, FailsWithoutABus) {
    const std::string nowhere = "unix:path=" + testing::TempDir() + "horavell-no-bus-socket";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
    TimedatedClient client;
    const auto setting = client.setTimeRelative(1000);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", g_busAddress.c_str(), 1);
    const auto answer = answerOf(*setting);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->set);
    EXPECT_EQ(answer->trouble, ClockTrouble::NoBus);
    EXPECT_NE(client.lastError(), "");
}

} // namespace
} // namespace horavell::test
