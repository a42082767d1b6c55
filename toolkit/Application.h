#pragma once

#include "toolkit/ApplicationWindow.h"
#include "toolkit/Backend.h"
#include "toolkit/Component.h"
#include "toolkit/Events.h"
#include "toolkit/Form.h"
#include "toolkit/Icon.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace horavell {

class HelpPort;

// The program as a whole: its title, its main form and the loop that runs it, its window on the
// taskbar, hints, help and the error box. Everything else of the toolkit is owned by it,
// directly or through a form.
class Application : public Component, private BackendClient {
public:
    explicit Application(Backend& backend);
    ~Application() override;

    Backend& backend() const { return m_backend; }

    // Names the taskbar entry and captions the message boxes and the error box.
    const std::string& Title() const { return m_title; }
    void setTitle(const std::string& title);

    const std::string& HelpFile() const { return m_helpFile; }
    void setHelpFile(const std::string& helpFile) { m_helpFile = helpFile; }
    void setHelpPort(HelpPort* help) { m_help = help; }
    // Opens the help file at its contents; false when there is no help port or it failed.
    bool HelpContents();

    // Creates a form owned by the application and runs its OnCreate; the first form created
    // becomes the main form.
    template <class F, class... Args>
    F* CreateForm(Args&&... args) {
        F* form = createForm<F>(this, std::forward<Args>(args)...);
        if (!m_mainForm)
            m_mainForm = form;
        return form;
    }
    Form* MainForm() const { return m_mainForm; }

    // Shows the main form (its OnShow runs then) and dispatches events until the loop takes
    // Terminate's request from the queue, or the session ends. Then destroys the forms and all
    // else the application owns, and returns 0.
    int Run();
    // Posts a quit request; the loops return when it is taken from the queue.
    void Terminate();
    // The quit request was taken, or the application halted.
    bool Terminated() const { return m_terminated; }
    // A modal wait for an answer that comes on a handle of the program's own (a connection to a
    // system service): dispatches events, timer ticks included, until `done` returns true, asking
    // it after each event and each time the loop wakes on what `wake` names (its handle ready, or
    // its timeout passed); `wake` is asked again after each of these. No wake (or none that the
    // system gives) leaves `done` to the program's own events. True when `done` came true; false
    // when the application terminated or halted first.
    bool waitUntil(const std::function<bool()>& done,
                   const std::function<std::optional<Wake>()>& wake);

    // Minimize does nothing while the application window is minimised; otherwise it minimises
    // the window and then calls OnMinimize with the application as sender. Restore does nothing
    // while the window is not minimised; otherwise it restores it, showing it again if it was
    // hidden, and then calls OnRestore. The taskbar button's commands lead here too.
    void Minimize();
    void Restore();
    NotifyEvent OnMinimize;
    NotifyEvent OnRestore;

    // The session ends now: called once, dispatched, before the application halts (no more
    // events; the forms are destroyed and Run returns 0). Whatever it does must show nothing.
    NotifyEvent OnEndSession;
    // The desktop announced a change of settings.
    NotifyEvent OnSettingChange;

    // The application window (see ApplicationWindow: the forms go with it).
    WindowHandle Handle() const { return m_backend.applicationWindow(); }
    void showWindow(AppWindowCommand command) { m_window.show(command, m_forms); }
    bool windowVisible() const { return m_window.visible(); }
    bool windowMinimized() const { return m_window.minimized(); }

    const horavell::Icon& Icon() const { return m_icon; }
    void setIcon(const horavell::Icon& icon);
    // An icon from a standard icon file; throws horavell::Error when the data is no icon.
    horavell::Icon loadIcon(std::vector<std::uint8_t> iconFile) const;

    // The hints of every form: colour (tooltip colour by default) and delay before the first
    // hint (500 ms by default); the next hint comes 50 ms after moving on while one shows, and
    // a hint hides after 2500 ms.
    horavell::Color HintColor() const { return m_hintStyle.color; }
    void setHintColor(horavell::Color color);
    int HintPause() const { return m_hintStyle.pauseMs; }
    void setHintPause(int pauseMs);

    Point cursorPos() const { return m_backend.cursorPos(); }
    Size screenSize() const { return m_backend.screenSize(); }

    // Message windows (for the tray icon's callbacks): see Backend.
    WindowHandle allocateMessageWindow(WindowProc proc);
    void releaseMessageWindow(WindowHandle window);
    std::intptr_t defaultWindowProc(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                    std::intptr_t lParam);

    // The standard error box: titled Title, the error's message followed by a full stop, error
    // icon, OK. Returns when the user has closed it.
    void ShowException(const std::exception& error);
    // The program's own message box: titled caption, the text, one OK button, no icon, centred.
    void MessageBox(const std::string& text, const std::string& caption);
    // The program's own question: as MessageBox, with the buttons Yes and No; true for Yes.
    // Closing the box otherwise, or the program's end, answers No.
    bool AskYesNo(const std::string& text, const std::string& caption);

    // Tells the user through assistive technology of a change that the focused control does not
    // show (see Backend::announce).
    void Announce(const std::string& text) { m_backend.announce(text); }

    // Runs one event as the dispatch point does: an error is shown in the standard error box
    // and the program goes on. After a halt the event is dropped.
    void dispatch(const std::function<void()>& event) override;

    // Every form of the application, in order of creation (for modal disabling).
    const std::vector<Form*>& forms() const { return m_forms; }

private:
    friend class Form;
    void formCreated(Form* form) { m_forms.push_back(form); }
    void formGone(Form* form);

    bool terminated() const override { return m_terminated; }
    bool queryEndSession() override { return true; }
    void endSession() override;
    void settingsChanged() override;
    void minimizeCommand() override;
    void restoreCommand() override;
    void closeCommand() override;

    Backend& m_backend;
    std::string m_title;
    std::string m_helpFile;
    HelpPort* m_help = nullptr;
    Form* m_mainForm = nullptr;
    std::vector<Form*> m_forms;
    ApplicationWindow m_window;
    bool m_terminated = false;
    bool m_halted = false;
    horavell::Icon m_icon;
    HintStyle m_hintStyle;
};

} // namespace horavell
