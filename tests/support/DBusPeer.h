#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <systemd/sd-bus.h>
#include <vector>

#include <QDBusConnection>
#include <QDBusServer>

namespace horavell::test {

struct SdBusMessageRelease {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using SdBusMessage = std::unique_ptr<sd_bus_message, SdBusMessageRelease>;

// Two ends of one D-Bus connection inside this process, with no bus between them and nothing
// of the machine's: the program's end, a QDBusConnection on which the objects under test are
// registered, and a caller's end on sd-bus, which sends calls of any signature and any content,
// as any program on a session bus may. Needs a QCoreApplication; dispatches its events while it
// waits.
class DBusPeer {
public:
    // Throws std::runtime_error when the two ends could not be connected.
    DBusPeer();
    ~DBusPeer();
    DBusPeer(const DBusPeer&) = delete;
    DBusPeer& operator=(const DBusPeer&) = delete;

    QDBusConnection& connection() { return *m_connection; }

    // A method call to the program's end, to be given its arguments (sd_bus_message_append...).
    SdBusMessage newCall(const char* path, const char* interface, const char* member);
    // Sends the call and waits for its answer (a method return or an error); none when the call
    // could not be sent (its arguments are incomplete). Throws when no answer came within ten
    // seconds.
    std::optional<SdBusMessage> send(SdBusMessage call);
    // The call built by `append` (which returns sd-bus's result), sent and answered.
    SdBusMessage call(const char* path, const char* interface, const char* member,
                      const std::function<int(sd_bus_message*)>& append = {});

    // The signals that the program's end sent since the last take.
    std::vector<SdBusMessage> takeSignals();

private:
    static int received(sd_bus_message* message, void* self, sd_bus_error*);
    static int answered(sd_bus_message* message, void* self, sd_bus_error*);
    void waitUntil(const std::function<bool()>& done);

    std::unique_ptr<QDBusServer> m_server;
    std::optional<QDBusConnection> m_connection;
    sd_bus* m_caller = nullptr;
    std::vector<SdBusMessage> m_signals;
    SdBusMessage m_answer;
};

} // namespace horavell::test
