#include "platform/linux/TimedatedClient.h"

#include "platform/linux/SystemBus.h"

#include <cstdio>

namespace horavell {

namespace {

constexpr char timedate[] = "org.freedesktop.timedate1";
constexpr char timedatePath[] = "/org/freedesktop/timedate1";
constexpr char setTimeAction[] = "org.freedesktop.timedate1.set-time";

// What a D-Bus error of the calls to timedated means for the user.
ClockTrouble troubleOf(sd_bus_message* reply) {
    static const struct {
        const char* name;
        ClockTrouble trouble;
    } causes[] = {
        {"org.freedesktop.timedate1.AutomaticTimeSyncEnabled", ClockTrouble::AutomaticSync},
        {SD_BUS_ERROR_ACCESS_DENIED, ClockTrouble::NotAuthorized},
        {SD_BUS_ERROR_INTERACTIVE_AUTHORIZATION_REQUIRED, ClockTrouble::NotAuthorized},
        {SD_BUS_ERROR_AUTH_FAILED, ClockTrouble::NotAuthorized},
        {SD_BUS_ERROR_NO_REPLY, ClockTrouble::NoAnswer},
        {SD_BUS_ERROR_TIMEOUT, ClockTrouble::NoAnswer},
        {SD_BUS_ERROR_SERVICE_UNKNOWN, ClockTrouble::NoService},
        {SD_BUS_ERROR_NAME_HAS_NO_OWNER, ClockTrouble::NoService},
        {SD_BUS_ERROR_UNKNOWN_OBJECT, ClockTrouble::NoService},
        {SD_BUS_ERROR_UNKNOWN_METHOD, ClockTrouble::NoService},
        {SD_BUS_ERROR_DISCONNECTED, ClockTrouble::NoBus},
        {SD_BUS_ERROR_INVALID_ARGS, ClockTrouble::Rejected},
    };
    for (const auto& cause : causes)
        if (sd_bus_message_is_method_error(reply, cause.name))
            return cause.trouble;
    return ClockTrouble::None;
}

} // namespace

// One posting: three calls in turn on a connection of its own. First timedated's NTP property,
// since while automatic synchronisation is on timedated refuses every setting and no SetTime is
// sent; then polkit is asked, without any prompt, whether this program may set the time, to
// learn whether the setting will ask the user's password; then SetTime itself. The whole
// request keeps to the client's timeout. Dropping the request closes the connection; the
// service may still act on a call it has received.
class TimedatedClient::Request : public ClockSetting {
public:
    Request(TimedatedClient& client, std::int64_t microseconds)
        : m_client(client), m_microseconds(microseconds),
          m_deadline(std::chrono::steady_clock::now() + client.m_timeout) {}

    void send() {
        const int result = m_bus.open();
        if (result < 0)
            return fail(ClockTrouble::NoBus, "no system bus: " + errnoText(result));
        askNtp();
    }

    std::optional<ClockAnswer> answer() override {
        if (!m_answer) {
            const int result = m_bus.process();
            if (result < 0)
                fail(ClockTrouble::NoBus, errnoText(result));
        }
        return m_answer;
    }

    std::optional<Wake> wake() const override { return m_answer ? std::nullopt : m_bus.wake(); }

private:
    void askNtp() {
        sd_bus_message* call = nullptr;
        int result =
            m_bus.newCall(timedate, timedatePath, "org.freedesktop.DBus.Properties", "Get", &call);
        if (result >= 0)
            result = sd_bus_message_append(call, "ss", timedate, "NTP");
        sendOrFail(call, result, [this](sd_bus_message* reply) { ntpAnswered(reply); });
    }

    void ntpAnswered(sd_bus_message* reply) {
        if (sd_bus_message_is_method_error(reply, nullptr))
            return fail(troubleOf(reply), errorText(reply));
        int ntp = 0;
        if (sd_bus_message_read(reply, "v", "b", &ntp) >= 0 && ntp)
            return fail(ClockTrouble::AutomaticSync,
                        "org.freedesktop.timedate1: automatic time synchronisation (NTP) is on");
        askPolkit();
    }

    // The subject is this connection, the caller that timedated will check. Without polkit on
    // the bus, timedated decides alone.
    void askPolkit() {
        sd_bus_message* call = nullptr;
        int result =
            m_bus.newCall("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                          "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization", &call);
        const char* self = m_bus.uniqueName();
        const unsigned noInteraction = 0;
        if (result >= 0)
            result =
                sd_bus_message_append(call, "(sa{sv})sa{ss}us", "system-bus-name", 1, "name", "s",
                                      self ? self : "", setTimeAction, 0, noInteraction, "");
        sendOrFail(call, result, [this](sd_bus_message* reply) { polkitAnswered(reply); });
    }

    void polkitAnswered(sd_bus_message* reply) {
        int authorized = 0;
        int challenge = 0;
        if (!sd_bus_message_is_method_error(reply, nullptr) &&
            sd_bus_message_enter_container(reply, 'r', "bba{ss}") >= 0 &&
            sd_bus_message_read(reply, "bb", &authorized, &challenge) >= 0)
            m_passwordAsked = !authorized && challenge;
        askSetTime();
    }

    void askSetTime() {
        sd_bus_message* call = nullptr;
        int result = m_bus.newCall(timedate, timedatePath, timedate, "SetTime", &call);
        const int relative = 1;
        const int interactive = 1;
        if (result >= 0)
            result = sd_bus_message_append(call, "xbb", m_microseconds, relative, interactive);
        // Lets polkit ask the desktop user for a password rather than refuse outright.
        if (result >= 0)
            result = sd_bus_message_set_allow_interactive_authorization(call, 1);
        sendOrFail(call, result, [this](sd_bus_message* reply) { setTimeAnswered(reply); });
    }

    void setTimeAnswered(sd_bus_message* reply) {
        if (sd_bus_message_is_method_error(reply, nullptr))
            return fail(troubleOf(reply), errorText(reply));
        m_client.m_lastError.clear();
        m_answer =
            ClockAnswer::moved(static_cast<double>(m_microseconds) / 1000,
                               m_passwordAsked ? ClockTrouble::PasswordAsked : ClockTrouble::None);
    }

    // Sends the call made so far with what is left of the request's time; a call that could not
    // be made or sent fails the request.
    void sendOrFail(sd_bus_message* call, int made, SystemBusConnection::ReplyHandler onReply) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            m_deadline - std::chrono::steady_clock::now());
        int result = made;
        if (result >= 0 && left.count() <= 0)
            return fail(ClockTrouble::NoAnswer, "the time service did not answer in time");
        if (result >= 0) {
            result = m_bus.send(call, left, std::move(onReply));
            call = nullptr;
        }
        sd_bus_message_unref(call);
        if (result < 0)
            fail(ClockTrouble::None, errnoText(result));
    }

    void fail(ClockTrouble trouble, const std::string& reason) {
        if (!m_answer) {
            m_answer = ClockAnswer::failed(trouble, reason);
            m_client.failed(m_answer->detail);
        }
    }

    TimedatedClient& m_client;
    std::int64_t m_microseconds;
    std::chrono::steady_clock::time_point m_deadline;
    SystemBusConnection m_bus;
    bool m_passwordAsked = false;
    std::optional<ClockAnswer> m_answer;
};

TimedatedClient::TimedatedClient(std::chrono::microseconds timeout) : m_timeout(timeout) {}

std::unique_ptr<ClockSetting> TimedatedClient::setTimeRelative(std::int64_t microseconds) {
    auto request = std::make_unique<Request>(*this, microseconds);
    request->send();
    return request;
}

void TimedatedClient::failed(const std::string& reason) {
    m_lastError = reason;
    std::fprintf(stderr, "horavell: the time service did not set the clock: %s\n",
                 m_lastError.c_str());
}

} // namespace horavell
