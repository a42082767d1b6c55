#pragma once

#include "toolkit/Form.h"
#include "toolkit/qt/QtOwnedWindows.h"
#include "toolkit/qt/QtPeer.h"

namespace horavell {

// A form's window: a top-level widget whose area is the form's client area, fixed to its size,
// with a title, the system menu and a close box and no minimise or maximise box. The main form
// is a normal window, since it stands for the program on the taskbar; the other forms are
// dialogs, each belonging to the window it opens over (QtOwnedWindows.h). The close box reaches
// Form::Close. A disabled form's window keeps its look and takes no input.
class QtFormPeer : public QtPeer {
public:
    QtFormPeer(QtBackend& backend, Form& form);
    ~QtFormPeer() override;

    Form& form() const { return m_form; }
    bool isMainForm() const;

    void setBounds(const Rect& bounds) override;
    void setVisible(bool visible) override;
    void setEnabled(bool enabled) override { m_input.setBlocked(!enabled); }
    void setText(const std::string& text) override;
    void setFocus() override {}
    void setPosition(FormPosition position) override { m_position = position; }

    // Called by the backend, which decides for the main form (see QtBackend::placeMainForm).
    void showWindow(bool minimized);
    void hideWindow();
    // The window is being shown, minimised or hidden by the program, not by the user.
    bool placing() const { return m_placing; }
    // Centres the window, frame included, on the screen.
    void centre();

private:
    Form& m_form;
    InputBlock m_input{*widget()};
    FormPosition m_position;
    bool m_placing = false;
};

} // namespace horavell
