#pragma once

#include "toolkit/Form.h"
#include "toolkit/qt/QtOwnedWindows.h"
#include "toolkit/qt/QtPeer.h"

namespace horavell {

// A form's window: a top-level widget whose area is the form's client area, fixed to its size,
// with a title, the system menu and a close box and no minimise or maximise box. The main form
// is a normal window, since it stands for the program on the taskbar (Qt has no application
// window of its own): gone with the minimised application window, it shows minimised; the
// other forms are dialogs, hidden then, each belonging to the window it opens over
// (QtOwnedWindows.h). The close box reaches Form::Close; the window manager's minimise and
// restore of the main form's window are the taskbar's commands. A disabled form's window keeps
// its look and takes no input.
class QtFormPeer final : public QtPeer {
public:
    QtFormPeer(QtDelivery& backend, Form& form);

    Form& form() const { return m_form; }
    bool isMainForm() const;

    void setBounds(const Rect& bounds) override;
    void setEnabled(bool enabled) override { m_input.setBlocked(!enabled); }
    void setText(const std::string& text) override;
    void setFocus() override {}
    void setPosition(FormPosition position) override { m_position = position; }
    void setDisplay(FormDisplay display) override;

    // The window is being shown, minimised or hidden by the program, not by the user.
    bool placing() const { return m_placing; }
    // Centres the window, frame included, on the screen.
    void centre();

private:
    // A window shown afresh is placed (centred, when it is); one coming back with the
    // application window stands where it stood.
    void showWindow(bool minimized, bool afresh);
    void hideWindow();

    Form& m_form;
    InputBlock m_input{*widget()};
    FormPosition m_position;
    bool m_placing = false;
    bool m_away = false; // gone with the application window
};

} // namespace horavell
