#pragma once

#include "toolkit/Control.h"
#include "toolkit/Peer.h"

#include <QPointer>
#include <QWidget>

namespace horavell {

class QtDelivery;

// The native side of one control: a QWidget in its parent's widget (a top-level window for a
// form), built from the control's state and kept in step with it. The widget belongs to the
// peer; a widget that Qt already deleted with its parent is not deleted twice.
class QtPeer : public FormPeer {
public:
    QtPeer(QtDelivery& backend, Control& control, QWidget* widget);
    ~QtPeer() override;

    QWidget* widget() const { return m_widget; }
    Control& control() const { return m_control; }
    QtDelivery& backend() const { return m_backend; }

    void setBounds(const Rect& bounds) override;
    void setVisible(bool visible) override;
    void setEnabled(bool enabled) override;
    void setText(const std::string& text) override;
    void setFont(const Font& font) override;
    void setColor(Color color) override;
    void setHint(const std::string& hint) override;
    void setFocus() override;
    void refresh() override;
    // Qt's own widgets take the control's accessible name; the painted ones and the slider read
    // it, and their other accessible texts, from the control (QtAccessible.h).
    void accessibilityChanged() override;
    void setPosition(FormPosition) override {}

    // Fonts and colours again from the control and the desktop's palette (the palette changed).
    void applyLook();

protected:
    // Takes the control's whole state; the derived peers call it at the end of construction.
    void build();
    // The text the widget shows when it is built: the caption, an edit field's text.
    virtual std::string shownText() const { return m_control.Caption(); }
    // Whether the control's colour fills the widget's background (else the parent shows).
    virtual bool fillsBackground() const;
    // The palette role that the control's font colour paints.
    virtual QPalette::ColorRole textRole() const { return QPalette::WindowText; }

private:
    QtDelivery& m_backend;
    Control& m_control;
    QPointer<QWidget> m_widget;
};

// The widget of a control, whatever its kind; nullptr while it has none (tests look at it).
QWidget* qtWidget(const Control& control);

} // namespace horavell

namespace horavell {
// The peer whose widget this is; nullptr for a widget of no peer (Qt's own, a message box).
QtPeer* peerOf(const QWidget* widget);

// Draws the buttons of a form's window as Windows does: the button with the focus as the one
// Enter clicks, or the form's Default button while the focus is on no button.
void showDefaultButton(QWidget& window);
} // namespace horavell
