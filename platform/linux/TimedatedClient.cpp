#include "platform/linux/TimedatedClient.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <systemd/sd-bus.h>

namespace horavell {

namespace {

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

class BusError {
public:
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&m_error); }

    sd_bus_error* get() { return &m_error; }
    std::string text(int code) const {
        if (sd_bus_error_is_set(&m_error)) {
            return std::string(m_error.name) + ": " + (m_error.message ? m_error.message : "");
        }
        return std::strerror(-code);
    }

private:
    sd_bus_error m_error = SD_BUS_ERROR_NULL;
};

// One SetTime call on `bus`; a negative errno when it failed, with the service's error in `error`
// when the service answered.
int callSetTime(sd_bus* bus, std::int64_t microseconds, std::uint64_t timeoutUs,
                sd_bus_error* error) {
    sd_bus_message* rawCall = nullptr;
    int result = sd_bus_message_new_method_call(bus, &rawCall, "org.freedesktop.timedate1",
                                                "/org/freedesktop/timedate1",
                                                "org.freedesktop.timedate1", "SetTime");
    const Message call(rawCall);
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
    result = sd_bus_message_set_allow_interactive_authorization(call.get(), 1);
    if (result < 0) {
        return result;
    }
    sd_bus_message* rawReply = nullptr;
    result = sd_bus_call(bus, call.get(), timeoutUs, error, &rawReply);
    const Message reply(rawReply);
    return result;
}

} // namespace

TimedatedClient::TimedatedClient(std::chrono::microseconds timeout) : m_timeout(timeout) {}

bool TimedatedClient::setTimeRelative(std::int64_t microseconds) {
    m_lastError.clear();
    // A connection of its own for each call: postings are 20 minutes apart, and a program that
    // sits in the notification area for months then never holds a stale one across a restart
    // of the bus.
    sd_bus* rawBus = nullptr;
    int result = sd_bus_open_system(&rawBus);
    const Bus bus(rawBus);
    BusError error;
    if (result < 0) {
        m_lastError = "no system bus: " + error.text(result);
    } else {
        result = callSetTime(bus.get(), microseconds, static_cast<std::uint64_t>(m_timeout.count()),
                             error.get());
        if (result >= 0) {
            return true;
        }
        m_lastError = error.text(result);
    }
    std::fprintf(stderr, "horavell: the time service did not set the clock: %s\n",
                 m_lastError.c_str());
    return false;
}

} // namespace horavell
