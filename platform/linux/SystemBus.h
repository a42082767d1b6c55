#pragma once

#include "ports/WaitHandle.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <systemd/sd-bus.h>

namespace horavell {

// A connection of its own to the system bus (the one DBUS_SYSTEM_BUS_ADDRESS names, else the
// system's), or to the session bus when opened with openSession, on which method calls go out one
// after another and none waits: process() takes up what the bus has brought and hands each reply to
// its call's handler. A program that sits in the notification area for months then never holds a
// stale connection across a restart of the bus. Closing never waits for the bus (no flush): a call
// dropped before its reply is better not sent.
class SystemBusConnection {
public:
    // The reply, the service's error, or the error that sd-bus makes up when the call's time
    // passes or the connection ends.
    using ReplyHandler = std::function<void(sd_bus_message* reply)>;

    SystemBusConnection();
    ~SystemBusConnection();
    SystemBusConnection(const SystemBusConnection&) = delete;
    SystemBusConnection& operator=(const SystemBusConnection&) = delete;

    // Connects; a negative errno when there is no bus to connect to.
    int open();
    // Connects to the session bus instead: the one DBUS_SESSION_BUS_ADDRESS names, else
    // $XDG_RUNTIME_DIR/bus.
    int openSession();
    // A method call, ready for its arguments, in `call`; a negative errno when it could not be
    // made.
    int newCall(const char* destination, const char* path, const char* interface,
                const char* member, sd_bus_message** call);
    // Sends `call` (and unreferences it); `onReply` runs from process() with its reply, at most
    // `timeout` later. One call at a time: a call sent before the last one's reply came drops
    // that reply. A negative errno when it could not go out.
    int send(sd_bus_message* call, std::chrono::microseconds timeout, ReplyHandler onReply);
    // Runs each step of the bus's work that needs no waiting (connecting, sending, a reply, a
    // time that passed); a negative errno when the connection broke.
    int process();
    // What the program's loop waits on before process() is worth calling again: a descriptor
    // that is readable once the connection's socket is ready for what sd-bus waits for (to read,
    // or to write while the connection is being made or its output is held up), and the time
    // left until sd-bus has work of its own (a call's time passing). Empty when the connection is
    // not open.
    std::optional<Wake> wake() const;
    // The connection's own name on the bus, once it is connected; nullptr before.
    const char* uniqueName();

private:
    static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*);

    // Takes the connection up once it is open; a negative errno when it cannot be waited on.
    int started(int opened);

    sd_bus* m_bus = nullptr;
    // An epoll descriptor over the connection's socket, for the loop, which waits for a
    // descriptor to be readable: its interest is what sd-bus waits for at each wake().
    int m_ready = -1;
    sd_bus_slot* m_slot = nullptr;
    ReplyHandler m_handler;
};

// The text of an error reply, "name: message", as the service gave it.
std::string errorText(sd_bus_message* reply);

// The text of a negative errno.
std::string errnoText(int code);

} // namespace horavell
