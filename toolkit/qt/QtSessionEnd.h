#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace horavell {

class BackendClient;

// The end of the desktop session as a Linux program hears of it: the session manager asks to
// save (commitDataRequest; the program agrees or cancels the log-out as queryEndSession says),
// and the session's end sends SIGTERM, or SIGHUP when its terminal goes. Either signal ends the
// session for the program (BackendClient::endSession): it saves its settings without a word and
// halts, as at a Windows shutdown, and its icon leaves the tray as its windows go. One watch at
// a time.
class SessionEndWatch : public QObject {
public:
    explicit SessionEndWatch(std::function<BackendClient*()> client);
    ~SessionEndWatch() override;

private:
    std::function<BackendClient*()> m_client;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace horavell
