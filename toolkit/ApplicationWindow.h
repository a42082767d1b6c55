#pragma once

#include "toolkit/Backend.h"
#include "toolkit/Peer.h"

#include <vector>

namespace horavell {

class Form;

// The application window: it stands for the program on the taskbar and owns the forms. Its
// state is kept here and the backend only shows it; what the window system does to it of its
// own (the taskbar button's commands) comes back as the application's Minimize and Restore.
//
// The forms go with it: the forms on the screen when the window is minimised or hidden go with
// it (FormDisplay Minimized or Away) and come back when it is restored. A form shown while the
// window is down appears on its own, as a dialog opened from the notification area does.
class ApplicationWindow {
public:
    explicit ApplicationWindow(Backend& backend) : m_backend(backend) {}

    // Shown (IsWindowVisible); a new window is.
    bool visible() const { return m_visible; }
    // Minimised (its placement's show state is SW_SHOWMINIMIZED).
    bool minimized() const { return m_minimized; }

    // Carries out the command on the window and on the forms that go with it: going down, the
    // forms leave before the window; coming back, they follow it.
    void show(AppWindowCommand command, const std::vector<Form*>& forms);
    // How a form's window stands on the screen now.
    FormDisplay display(const Form& form) const;
    // The form was hidden or goes: it no longer comes back with the window.
    void release(const Form& form);

private:
    bool up() const { return m_visible && !m_minimized; }
    bool takenAlong(const Form& form) const;

    Backend& m_backend;
    bool m_visible = true;
    bool m_minimized = false;
    std::vector<const Form*> m_takenAlong;
};

} // namespace horavell
