#include "toolkit/ApplicationWindow.h"

#include "toolkit/Form.h"

#include <algorithm>

namespace horavell {

void ApplicationWindow::show(AppWindowCommand command, const std::vector<Form*>& forms) {
    const bool wasUp = up();
    switch (command) {
    case AppWindowCommand::Hide:
        m_visible = false;
        break;
    case AppWindowCommand::Restore:
        m_visible = true;
        m_minimized = false;
        break;
    case AppWindowCommand::Minimize:
        m_minimized = true;
        break;
    case AppWindowCommand::ShowMinimized:
        m_visible = true;
        m_minimized = true;
        break;
    }
    if (wasUp && !up())
        for (const Form* form : forms)
            if (form->Visible())
                m_takenAlong.push_back(form);
    if (!wasUp && up())
        m_takenAlong.clear();

    auto placeForms = [&forms] {
        for (Form* form : forms)
            form->placeWindow();
    };
    if (up()) {
        m_backend.showApplicationWindow(command);
        placeForms();
    } else {
        placeForms();
        m_backend.showApplicationWindow(command);
    }
}

FormDisplay ApplicationWindow::display(const Form& form) const {
    if (!form.Visible())
        return FormDisplay::Hidden;
    if (!takenAlong(form))
        return FormDisplay::Shown;
    // Only a window that is down takes forms along: shown, it is minimised.
    return m_visible ? FormDisplay::Minimized : FormDisplay::Away;
}

void ApplicationWindow::release(const Form& form) {
    std::erase(m_takenAlong, &form);
}

bool ApplicationWindow::takenAlong(const Form& form) const {
    return std::find(m_takenAlong.begin(), m_takenAlong.end(), &form) != m_takenAlong.end();
}

} // namespace horavell
