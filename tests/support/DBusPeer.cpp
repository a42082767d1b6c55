#include "tests/support/DBusPeer.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QDBusError>

namespace horavell::test {
namespace {

void check(int result, const char* what) {
    if (result < 0)
        throw std::runtime_error(std::string("D-Bus peer: ") + what + ": error " +
                                 std::to_string(-result));
}

} // namespace

DBusPeer::DBusPeer() : m_server(std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=/tmp"))) {
    if (!m_server->isConnected())
        throw std::runtime_error("D-Bus peer: no listening socket: " +
                                 m_server->lastError().message().toStdString());
    QObject::connect(m_server.get(), &QDBusServer::newConnection,
                     [this](const QDBusConnection& connection) { m_connection = connection; });
    check(sd_bus_new(&m_caller), "sd_bus_new");
    check(sd_bus_set_address(m_caller, m_server->address().toUtf8().constData()), "address");
    check(sd_bus_add_filter(m_caller, nullptr, &DBusPeer::received, this), "filter");
    check(sd_bus_start(m_caller), "start");
    waitUntil([this] { return m_connection && sd_bus_is_ready(m_caller) > 0; });
}

DBusPeer::~DBusPeer() {
    sd_bus_flush_close_unref(m_caller);
    if (m_connection)
        QDBusConnection::disconnectFromPeer(m_connection->name());
}

int DBusPeer::received(sd_bus_message* message, void* self, sd_bus_error*) {
    if (sd_bus_message_is_signal(message, nullptr, nullptr) > 0)
        static_cast<DBusPeer*>(self)->m_signals.emplace_back(sd_bus_message_ref(message));
    return 0;
}

int DBusPeer::answered(sd_bus_message* message, void* self, sd_bus_error*) {
    static_cast<DBusPeer*>(self)->m_answer.reset(sd_bus_message_ref(message));
    return 1;
}

// Both ends run in this thread: sd-bus's socket is read between Qt's events, which carry the
// program's end (its socket is read by Qt's own D-Bus thread).
void DBusPeer::waitUntil(const std::function<bool()>& done) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(10);
    for (;;) {
        int processed = 0;
        do
            check(processed = sd_bus_process(m_caller, nullptr), "process");
        while (processed > 0);
        QCoreApplication::processEvents();
        if (done())
            return;
        if (steady_clock::now() > deadline)
            throw std::runtime_error("D-Bus peer: no answer within ten seconds");
        // A signal (the fuzzer's timer) may cut the wait short.
        if (const int waited = sd_bus_wait(m_caller, 200); waited != -EINTR)
            check(waited, "wait");
    }
}

SdBusMessage DBusPeer::newCall(const char* path, const char* interface, const char* member) {
    sd_bus_message* call = nullptr;
    check(sd_bus_message_new_method_call(m_caller, &call, nullptr, path, interface, member),
          "new call");
    return SdBusMessage(call);
}

std::optional<SdBusMessage> DBusPeer::send(SdBusMessage call) {
    m_answer.reset();
    if (sd_bus_call_async(m_caller, nullptr, call.get(), &DBusPeer::answered, this, 0) < 0)
        return std::nullopt;
    check(sd_bus_flush(m_caller), "flush");
    waitUntil([this] { return m_answer != nullptr; });
    return std::move(m_answer);
}

SdBusMessage DBusPeer::call(const char* path, const char* interface, const char* member,
                            const std::function<int(sd_bus_message*)>& append) {
    SdBusMessage message = newCall(path, interface, member);
    if (append)
        check(append(message.get()), "arguments");
    std::optional<SdBusMessage> answer = send(std::move(message));
    if (!answer)
        throw std::runtime_error("D-Bus peer: the call could not be sent");
    return std::move(*answer);
}

std::vector<SdBusMessage> DBusPeer::takeSignals() {
    // The program's end sent its signals before it answers this (libdbus answers Ping itself).
    call("/", "org.freedesktop.DBus.Peer", "Ping");
    std::vector<SdBusMessage> taken;
    taken.swap(m_signals);
    return taken;
}

} // namespace horavell::test
