#include "platform/linux/TimedatedClient.h"

#include <cstdio>
#include <cstring>
#include <systemd/sd-bus.h>

namespace horavell {

namespace {

// Closing never waits for the bus (no flush): the call has gone out by the time its answer
// came, and a request dropped before that is better not sent at all.
struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

std::string errnoText(int code) {
    return std::strerror(-code);
}

// What a D-Bus error of the SetTime call means for the user.
ClockTrouble troubleOf(const std::string& errorName) {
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
        if (errorName == cause.name)
            return cause.trouble;
    return ClockTrouble::None;
}

// The SetTime call, relative and interactive, ready to send; a negative errno when it could not
// be made.
int newSetTimeCall(sd_bus* bus, std::int64_t microseconds, Message& call) {
    sd_bus_message* rawCall = nullptr;
    int result = sd_bus_message_new_method_call(bus, &rawCall, "org.freedesktop.timedate1",
                                                "/org/freedesktop/timedate1",
                                                "org.freedesktop.timedate1", "SetTime");
    call.reset(rawCall);
    if (result < 0) {
        return result;
    }
    const int relative = 1;
    const int interactive = 1;
    result = sd_bus_message_append(call.get(), "xbb", microseconds, relative, interactive);
    if (result < 0) {
        return result;
    }
    // Lets polkit ask the desktop user for a password rather than refuse outright.
    return sd_bus_message_set_allow_interactive_authorization(call.get(), 1);
}

} // namespace

// One SetTime call on a connection of its own. Postings are 20 minutes apart, and a program that
// sits in the notification area for months then never holds a stale connection across a
// restart of the bus. Dropping the request closes the connection; the service may still act on
// a call it has received.
class TimedatedClient::Request : public ClockSetting {
public:
    Request(TimedatedClient& client, std::int64_t microseconds)
        : m_client(client), m_microseconds(microseconds) {}

    void send() {
        sd_bus* rawBus = nullptr;
        int result = sd_bus_open_system(&rawBus);
        m_bus.reset(rawBus);
        if (result < 0) {
            return fail(ClockTrouble::NoBus, "no system bus: " + errnoText(result));
        }
        Message call;
        result = newSetTimeCall(m_bus.get(), m_microseconds, call);
        if (result >= 0) {
            sd_bus_slot* rawSlot = nullptr;
            result = sd_bus_call_async(m_bus.get(), &rawSlot, call.get(), &Request::onReply, this,
                                       static_cast<std::uint64_t>(m_client.m_timeout.count()));
            m_slot.reset(rawSlot);
        }
        if (result < 0) {
            fail(ClockTrouble::None, errnoText(result));
        }
    }

    std::optional<ClockAnswer> answer() override {
        // Each step of the bus's work (connecting, sending, a reply, the timeout) is one call;
        // none of them waits.
        while (!m_answer && m_bus) {
            const int result = sd_bus_process(m_bus.get(), nullptr);
            if (result < 0) {
                fail(ClockTrouble::NoBus, errnoText(result));
            } else if (result == 0) {
                break;
            }
        }
        return m_answer;
    }

private:
    // The reply, the service's error, or the error that sd-bus makes up when the timeout passes
    // or the connection ends.
    static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
        auto& request = *static_cast<Request*>(userdata);
        if (!sd_bus_message_is_method_error(reply, nullptr)) {
            request.m_client.m_lastError.clear();
            request.m_answer =
                ClockAnswer::moved(static_cast<double>(request.m_microseconds) / 1000);
            return 0;
        }
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        const std::string name = error && error->name ? error->name : "";
        request.fail(troubleOf(name),
                     name + ": " + (error && error->message ? error->message : ""));
        return 0;
    }

    void fail(ClockTrouble trouble, const std::string& reason) {
        if (!m_answer) {
            m_answer = ClockAnswer::failed(trouble, reason);
            m_client.failed(m_answer->detail);
        }
    }

    TimedatedClient& m_client;
    std::int64_t m_microseconds;
    Bus m_bus;
    Slot m_slot;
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
