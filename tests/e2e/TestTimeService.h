#pragma once

// The test time service's control interface, for the tests that run against it on a private bus
// (through with_test_bus.py): TimedatedClientTest and LinuxClockRemediesTest.

#include "ports/ClockPort.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <systemd/sd-bus.h>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {

inline std::string g_busAddress; // the private bus, as with_test_bus.py set it

struct Call {
    std::int64_t microseconds;
    bool relative;
    bool interactive;
    bool allowPrompt; // the message's flag that lets polkit ask the user
    std::string outcome;

    friend bool operator==(const Call&, const Call&) = default;
};

inline void PrintTo(const Call& call, std::ostream* out) {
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

    // Every SetNTP call: "use_ntp interactive allow_prompt", each 0 or 1.
    std::vector<std::string> ntpCalls() {
        std::vector<std::string> calls;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(m_bus, "net.horavell.TestTimeService",
                               "/net/horavell/TestTimeService", "net.horavell.TestTimeService",
                               "NtpCalls", nullptr, &reply, "") < 0) {
            ADD_FAILURE() << "the test time service gave no SetNTP calls";
            return calls;
        }
        sd_bus_message_enter_container(reply, 'a', "(bbb)");
        int useNtp = 0;
        int interactive = 0;
        int allowPrompt = 0;
        while (sd_bus_message_read(reply, "(bbb)", &useNtp, &interactive, &allowPrompt) > 0)
            calls.push_back(std::to_string(useNtp) + " " + std::to_string(interactive) + " " +
                            std::to_string(allowPrompt));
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

// Waits as the program's loop does, on what the request's wake() names and on nothing else, until
// the answer has come: a setting of the clock, or a remedy. Empty when none came within `seconds`,
// or when the request named nothing to wait on before its answer.
template <class Request>
auto answerOf(Request& request, int seconds = 10) -> decltype(request.answer()) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (auto answer = request.answer())
            return answer;
        const std::optional<Wake> wake = request.wake();
        if (!wake || std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        pollfd ready{static_cast<int>(wake->handle), POLLIN, 0};
        // The test's own bound cuts a long wait short; the request is asked again after it.
        poll(&ready, 1, static_cast<int>(std::min(wake->timeoutMs, 1000u)));
    }
}

} // namespace horavell::test
