#pragma once

#include "toolkit/Backend.h"

#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <windows.h>

// <windows.h> makes MessageBox stand for MessageBoxA, which would rename Application::MessageBox
// in every file that includes this one before the toolkit's headers; the system's function is
// called by its full name.
#undef MessageBox

namespace horavell {

class Win32FormPeer;

// The window library on Win32. Every component gets a native window of its own, made by the
// peer of its kind (Win32ControlPeers.h): the system's BUTTON (glyph buttons drawn here, in the
// look of the desktop's push buttons), STATIC, SCROLLBAR and EDIT classes, and windows of the
// backend's own class where the look is painted here (panels, bevels, group boxes, pictures).
// Every text the user reads is a window's own text, which screen readers read. The forms are
// top-level windows with a dialog frame, owned by the application window, a window without size
// that stands for the program on the taskbar.
//
// Keys go down the form's keyboard road before the native windows see them: the loop hands
// WM_KEYDOWN and WM_SYSKEYDOWN of a form's windows to Form::routeKeyDown and drops the ones it
// used; the characters (WM_CHAR) go through Form::routeChar (typedChar). So Tab, Enter, Esc and
// the mnemonics are the components' own logic, not the dialog manager's.
//
// The application window's state is the toolkit's (ApplicationWindow); the backend shows it,
// and reports a minimise or restore that the system did of its own as the taskbar's commands.
//
// Posted calls are messages to the application window, so they keep coming while the system
// runs a modal loop of its own (a message box, a popup menu).
class Win32Backend : public Backend {
public:
    // The window classes are registered for `instance`, the program's module.
    explicit Win32Backend(HINSTANCE instance);
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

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
    WindowHandle applicationWindow() override;
    void setApplicationTitle(const std::string& title) override;
    void setApplicationIcon(const Icon& icon) override;
    void showApplicationWindow(AppWindowCommand command) override;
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

    // Runs, dispatched, when the shell's notification area has started afresh (Explorer
    // announced "TaskbarCreated"): the program's entry passes it on to the shell port.
    std::function<void()> onShellRestarted;

    // ---- for the peers ----
    HINSTANCE instance() const { return m_instance; }
    // Runs an event through the application's dispatch.
    void deliver(const std::function<void()>& event);
    // A character (WM_CHAR) typed into `window`, a window of the form of `control`, down the
    // form's keyboard road; `native` is the window's own procedure (nullptr: DefWindowProcA),
    // which then carries out what the road says.
    LRESULT typedChar(Control& control, HWND window, WNDPROC native, WPARAM wParam, LPARAM lParam);
    // Layout pixels at 96 dots per inch to the screen's.
    int scaled(int pixels) const;
    int dpi() const { return m_dpi; }
    // The font, made once for each face, height and style.
    HFONT font(const Font& font);
    const HintStyle& hintStyle() const { return m_hintStyle; }
    void formCreated(Win32FormPeer* form);
    void formGone(Win32FormPeer* form);
    // The backend's own window class of painted controls.
    static constexpr char ControlClass[] = "HoravellControl";
    static constexpr char FormClass[] = "HoravellForm";

private:
    static LRESULT CALLBACK applicationProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK messageWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT applicationMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void registerClasses();
    bool keyForForm(const MSG& msg);
    // After the quit request or the session's end, the system's own modal loops end at once.
    void endSystemWaits();

    HINSTANCE m_instance;
    BackendClient* m_client = nullptr;
    HWND m_appWindow = nullptr;
    UINT m_taskbarCreated = 0;
    int m_dpi = 96;
    std::deque<std::function<void()>> m_posted;
    std::map<UINT_PTR, std::function<void()>> m_timers;
    // A wait runs in the system's thread pool, which posts its end to the application window.
    struct WaitContext {
        HWND window;
        WaitId id;
    };
    struct HandleWaitEntry {
        HANDLE registration = nullptr;
        std::unique_ptr<WaitContext> context;
        std::function<void(bool ready)> onDone;
    };
    static void CALLBACK waitEnded(void* context, BOOLEAN timedOut);
    std::map<WaitId, HandleWaitEntry> m_handleWaits; // ids from m_nextTimer too
    UINT_PTR m_nextTimer = 1;
    std::map<std::tuple<std::string, int, bool, bool>, HFONT> m_fonts;
    std::vector<Win32FormPeer*> m_forms;
    bool m_showingAppWindow = false; // the backend's own ShowWindow of it is under way
    HintStyle m_hintStyle;
    int m_openBoxes = 0;
    bool m_menuOpen = false;
};

} // namespace horavell
