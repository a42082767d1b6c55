// The clock set through the time service, against the test time service on a private bus.
// Run through with_test_bus.py, which starts that bus; main refuses to run on any other.

#include "platform/linux/TimedatedClient.h"

#include "core/DateTime.h"
#include "platform/linux/LinuxClock.h"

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

namespace horavell {
namespace {

std::string g_busAddress; // the private bus, as with_test_bus.py set it

struct Call {
    std::int64_t microseconds;
    bool relative;
    bool interactive;
    bool allowPrompt; // the message's flag that lets polkit ask the user
    std::string outcome;

    friend bool operator==(const Call&, const Call&) = default;
};

void PrintTo(const Call& call, std::ostream* out) {
    *out << "{" << call.microseconds << ", " << call.relative << ", " << call.interactive << ", "
         << call.allowPrompt << ", " << call.outcome << "}";
}

// The control interface of the test time service.
class TestTimeService {
public:
    TestTimeService() {
        sd_bus_new(&m_bus);
        sd_bus_set_address(m_bus, g_busAddress.c_str());
        sd_bus_set_bus_client(m_bus, 1);
        if (sd_bus_start(m_bus) < 0) {
            ADD_FAILURE() << "cannot reach the private bus at " << g_busAddress;
        }
        control("Clear", "");
        control("Refuse", "ss", "", "");
        control("Stall", "b", 0);
        control("Serve", "b", 1);
        control("RefuseNtp", "ss", "", "");
        control("Authorize", "s", "yes");
        setNtp(false);
    }
    TestTimeService(const TestTimeService&) = delete;
    TestTimeService& operator=(const TestTimeService&) = delete;
    ~TestTimeService() { sd_bus_flush_close_unref(m_bus); }

    template <typename... Args>
    void control(const char* method, const char* types, Args... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int result = sd_bus_call_method(
            m_bus, "net.horavell.TestTimeService", "/net/horavell/TestTimeService",
            "net.horavell.TestTimeService", method, &error, nullptr, types, args...);
        EXPECT_GE(result, 0) << method << ": " << (error.message ? error.message : "");
        sd_bus_error_free(&error);
    }

    void setNtp(bool on) {
        const int result = sd_bus_call_method(
            m_bus, "net.horavell.TestTimeService", "/org/freedesktop/timedate1",
            "org.freedesktop.timedate1", "SetNTP", nullptr, nullptr, "bb", on ? 1 : 0, 0);
        EXPECT_GE(result, 0);
    }

    std::vector<Call> calls() {
        std::vector<Call> calls;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(m_bus, "net.horavell.TestTimeService",
                               "/net/horavell/TestTimeService", "net.horavell.TestTimeService",
                               "Calls", nullptr, &reply, "") < 0) {
            ADD_FAILURE() << "the test time service gave no calls";
            return calls;
        }
        sd_bus_message_enter_container(reply, 'a', "(xbbbs)");
        std::int64_t microseconds = 0;
        int relative = 0;
        int interactive = 0;
        int allowPrompt = 0;
        const char* outcome = nullptr;
        while (sd_bus_message_read(reply, "(xbbbs)", &microseconds, &relative, &interactive,
                                   &allowPrompt, &outcome) > 0) {
            calls.push_back(
                {microseconds, relative != 0, interactive != 0, allowPrompt != 0, outcome});
        }
        sd_bus_message_unref(reply);
        return calls;
    }

    // Every CheckAuthorization polkit was asked: the subject's kind, the action, the flags.
    std::vector<std::string> checks() {
        std::vector<std::string> checks;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(m_bus, "net.horavell.TestTimeService",
                               "/net/horavell/TestTimeService", "net.horavell.TestTimeService",
                               "Checks", nullptr, &reply, "") < 0) {
            ADD_FAILURE() << "the test time service gave no checks";
            return checks;
        }
        sd_bus_message_enter_container(reply, 'a', "(ssu)");
        const char* subject = nullptr;
        const char* action = nullptr;
        unsigned flags = 0;
        while (sd_bus_message_read(reply, "(ssu)", &subject, &action, &flags) > 0)
            checks.push_back(std::string(subject) + " " + action + " " + std::to_string(flags));
        sd_bus_message_unref(reply);
        return checks;
    }

private:
    sd_bus* m_bus = nullptr;
};

// Asks for news until the answer has come, as the program's wait does; empty when none came
// within `seconds`.
std::optional<ClockAnswer> answerOf(ClockSetting& setting, int seconds = 10) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (const auto answer = setting.answer()) {
            return answer;
        }
        timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    return std::nullopt;
}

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
} // namespace horavell

int main(int argc, char** argv) {
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const char* testService = std::getenv("HORAVELL_TEST_TIME_SERVICE");
    if (bus == nullptr || testService == nullptr || std::string(bus) != testService) {
        std::fprintf(stderr, "These tests talk to the test time service only: run them through "
                             "tests/e2e/with_test_bus.py.\n");
        return 1;
    }
    horavell::g_busAddress = bus;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
