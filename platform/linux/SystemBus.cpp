#include "platform/linux/SystemBus.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>
#include <utility>

namespace horavell {

SystemBusConnection::SystemBusConnection() = default;

SystemBusConnection::~SystemBusConnection() {
    if (m_ready >= 0)
        ::close(m_ready);
    sd_bus_slot_unref(m_slot);
    sd_bus_close_unref(m_bus);
}

int SystemBusConnection::open() {
    return started(sd_bus_open_system(&m_bus));
}

int SystemBusConnection::openSession() {
    return started(sd_bus_open_user(&m_bus));
}

int SystemBusConnection::started(int opened) {
    if (opened < 0)
        return opened;
    m_ready = epoll_create1(EPOLL_CLOEXEC);
    if (m_ready < 0)
        return -errno;
    epoll_event watched{};
    watched.events = EPOLLIN;
    if (epoll_ctl(m_ready, EPOLL_CTL_ADD, sd_bus_get_fd(m_bus), &watched) < 0)
        return -errno;
    return opened;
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

std::optional<Wake> SystemBusConnection::wake() const {
    const int fd = m_bus ? sd_bus_get_fd(m_bus) : -1;
    if (fd < 0 || m_ready < 0)
        return std::nullopt;
    // The socket is watched for what sd-bus waits for: to read, and to write only while the
    // socket's buffer is full or the connection is still being made. A connection that has ended
    // waits for nothing and shows its hang-up. A call under way always has its time, which sd-bus
    // gives as the wait's end; the longest wait only bounds a connection with none.
    const int events = sd_bus_get_events(m_bus);
    epoll_event watched{};
    watched.events = events <= 0 ? EPOLLIN
                                 : ((events & POLLIN) != 0 ? EPOLLIN : 0u) |
                                       ((events & POLLOUT) != 0 ? EPOLLOUT : 0u);
    if (epoll_ctl(m_ready, EPOLL_CTL_MOD, fd, &watched) < 0)
        return std::nullopt;
    constexpr unsigned longestWaitMs = 60'000;
    unsigned timeoutMs = longestWaitMs;
    std::uint64_t due = 0; // CLOCK_MONOTONIC, in microseconds; UINT64_MAX for none, 0 for now
    if (sd_bus_get_timeout(m_bus, &due) >= 0 && due != std::numeric_limits<std::uint64_t>::max()) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const auto nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000;
        const std::uint64_t leftMs = due > nowUs ? (due - nowUs + 999) / 1000 : 0;
        timeoutMs = static_cast<unsigned>(std::min<std::uint64_t>(timeoutMs, leftMs));
    }
    return Wake{m_ready, timeoutMs};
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
