#pragma once

#include <cstdint>
#include <functional>

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace horavell {

// Tells when an XEmbed tray (freedesktop.org's system tray protocol) comes to or leaves the X
// screen Qt shows on: a tray announces itself with a MANAGER client message on the root window
// when it takes the screen's _NET_SYSTEM_TRAY_S<screen> selection, and its going shows as the
// owner window's DestroyNotify. `changed` is called through Qt's loop, after Qt has seen the
// same event. Where Qt does not run on X11 nothing is ever told, and no tray runs.
class XEmbedTrayWatch : public QAbstractNativeEventFilter {
public:
    explicit XEmbedTrayWatch(std::function<void()> changed);
    ~XEmbedTrayWatch() override;
    XEmbedTrayWatch(const XEmbedTrayWatch&) = delete;
    XEmbedTrayWatch& operator=(const XEmbedTrayWatch&) = delete;

    // A tray owns the screen's selection, as the X server last told.
    bool trayRunning() const { return m_owner != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // Finds the selection's owner and asks the server for its DestroyNotify.
    void followOwner();

    std::function<void()> m_changed;
    // Holds the calls of `changed` still to come: none comes once the watch is gone.
    QObject m_calls;
    bool m_watching = false;
    std::uint32_t m_selection = 0;
    std::uint32_t m_manager = 0;
    std::uint32_t m_owner = 0;
};

} // namespace horavell
