#pragma once

#include "toolkit/Backend.h"
#include "toolkit/MessageWindows.h"
#include "toolkit/qt/QtDelivery.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <QIcon>

class QObject;
class QSocketNotifier;
class QTimer;
class QWidget;

namespace horavell {

class SessionEndWatch;

// The window library on Qt 6 Widgets. A QApplication must exist for the backend's whole life.
//
// Qt has no separate application window: the main form's window stands for the program on the
// taskbar (QtFormPeer). The application window's state and the forms that go with it are the
// toolkit's; a minimise or restore of the main form's window by the window manager reaches the
// application as the taskbar's commands.
//
// The session's end reaches the application as SessionEndWatch tells (QtSessionEnd.h).
//
// Every event that reaches a component from Qt (a signal, a key, a timer, a posted call, a
// message to a message window) goes through deliver(), which runs it inside the application's
// dispatch.
class QtBackend : public Backend, public QtDelivery {
public:
    QtBackend();
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    void deliver(const std::function<void()>& event) override;
    BackendClient* client() const override { return m_client; }

    // The icon made by createIcon with that handle; a null icon for an unknown handle.
    QIcon icon(std::uintptr_t handle) const;
    const HintStyle& hintStyle() const { return m_hintStyle; }

    // ---- Backend ----
    void attach(BackendClient* client) override { m_client = client; }
    void processEventsUntil(const std::function<bool()>& done) override;
    void post(std::function<void()> call) override;
    TimerId createTimer(unsigned intervalMs, std::function<void()> onTick) override;
    void destroyTimer(TimerId timer) override;
    WaitId createWait(WaitHandle handle, unsigned timeoutMs,
                      std::function<void(bool ready)> onDone) override;
    void destroyWait(WaitId wait) override;
    std::unique_ptr<FormPeer> createFormPeer(Form& form) override;
    std::unique_ptr<ControlPeer> createControlPeer(Control& control, ControlPeer& parent) override;
    MessageBoxAnswer messageBox(const MessageBoxRequest& request) override;
    MenuItem* popupMenu(PopupMenu& menu, Point at) override;
    WindowHandle applicationWindow() override { return 1; }
    void setApplicationTitle(const std::string& title) override;
    void setApplicationIcon(const Icon& icon) override;
    void showApplicationWindow(AppWindowCommand) override {}
    WindowHandle createMessageWindow(WindowProc proc) override;
    void destroyMessageWindow(WindowHandle window) override;
    bool postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    std::intptr_t defaultWindowProc(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                    std::intptr_t lParam) override;
    Point cursorPos() override;
    Size screenSize() override;
    void setHintStyle(const HintStyle& style) override;
    void announce(const std::string& text) override;
    std::shared_ptr<const IconImage> createIcon(std::vector<std::uint8_t> iconFile) override;

private:
    class AppFilter;
    friend class AppFilter;

    void desktopSettingsChanged();
    void endWait(WaitId wait, bool ready);

    // A wait: the descriptor's notifier and the timeout, whichever fires first.
    struct HandleWaitEntry {
        QSocketNotifier* notifier = nullptr;
        QTimer* timeout = nullptr;
        std::function<void(bool ready)> onDone;
    };

    BackendClient* m_client = nullptr;
    std::unique_ptr<QObject> m_context; // receiver of posted calls; gone with the backend
    std::unique_ptr<AppFilter> m_filter;
    std::unique_ptr<SessionEndWatch> m_sessionEnd;
    std::map<TimerId, std::unique_ptr<QTimer>> m_timers;
    TimerId m_nextTimer = 1;
    std::map<WaitId, HandleWaitEntry> m_handleWaits; // ids from m_nextTimer too
    MessageWindows m_messageWindows;
    std::shared_ptr<std::map<std::uintptr_t, QIcon>> m_icons;
    std::uintptr_t m_nextIcon = 1;
    HintStyle m_hintStyle;
    bool m_settingsChangePending = false;
};

} // namespace horavell
