/*
 * Turns the two ways a desktop session ends into calls on the program's BackendClient. The session
 * manager's request is answered directly in a slot, while SIGTERM and SIGHUP take a detour: the
 * handler writes one byte to a socket pair, and a notifier on the other end makes the call from
 * the event loop, where ordinary code may run. The pair is shared by the whole file because a
 * signal handler is given no object.
 */
#include "toolkit/qt/QtSessionEnd.h"

#include "toolkit/Backend.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

namespace horavell {

namespace {

// The signal handler's end of the pipe into the event loop; a handler may only write to it.
int signalPipe[2] = {-1, -1};

void onSessionSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

SessionEndWatch::SessionEndWatch(std::function<BackendClient*()> client)
    : m_client(std::move(client)) {
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (BackendClient* backendClient = m_client();
            backendClient && !backendClient->queryEndSession())
            manager.cancel();
    });
    // Without the pair no handler is installed, so both signals keep the effect they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        if (BackendClient* backendClient = m_client())
            backendClient->endSession();
    });
    struct sigaction action = {};
    action.sa_handler = onSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

SessionEndWatch::~SessionEndWatch() {
    if (!m_notifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace horavell
