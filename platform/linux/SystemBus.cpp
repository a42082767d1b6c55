#include "platform/linux/SystemBus.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace horavell {

SystemBusConnection::SystemBusConnection() = default;

SystemBusConnection::~SystemBusConnection() {
    sd_bus_slot_unref(m_slot);
    sd_bus_close_unref(m_bus);
}

int SystemBusConnection::open() {
    return sd_bus_open_system(&m_bus);
}

int SystemBusConnection::newCall(const char* destination, const char* path, const char* interface,
                                 const char* member, sd_bus_message** call) {
    return sd_bus_message_new_method_call(m_bus, call, destination, path, interface, member);
}

int SystemBusConnection::send(sd_bus_message* call, std::chrono::microseconds timeout,
                              ReplyHandler onReply) {
    m_slot = sd_bus_slot_unref(m_slot);
    m_handler = std::move(onReply);
    const auto usec = static_cast<std::uint64_t>(std::max<std::int64_t>(timeout.count(), 1));
    const int result =
        sd_bus_call_async(m_bus, &m_slot, call, &SystemBusConnection::onReply, this, usec);
    sd_bus_message_unref(call);
    return result;
}

int SystemBusConnection::process() {
    int result = 0;
    while ((result = sd_bus_process(m_bus, nullptr)) > 0) {
    }
    return result;
}

const char* SystemBusConnection::uniqueName() {
    const char* name = nullptr;
    return m_bus && sd_bus_get_unique_name(m_bus, &name) >= 0 ? name : nullptr;
}

int SystemBusConnection::onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto& connection = *static_cast<SystemBusConnection*>(userdata);
    // The handler may send the next call, which replaces it: it runs from a copy.
    const ReplyHandler handler = std::move(connection.m_handler);
    connection.m_handler = nullptr;
    if (handler)
        handler(reply);
    return 0;
}

std::string errorText(sd_bus_message* reply) {
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    return std::string(error && error->name ? error->name : "") + ": " +
           (error && error->message ? error->message : "");
}

std::string errnoText(int code) {
    return std::strerror(-code);
}

} // namespace horavell
