#pragma once

#include "toolkit/Graphics.h"

#include <string>

namespace horavell {

enum class FormPosition;

// How a form's window stands on the screen. The toolkit decides it (ApplicationWindow); the
// backend shows it.
enum class FormDisplay {
    Hidden,
    Shown,
    // Gone with the minimised application window: hidden, or shown minimised where the form's
    // window itself stands for the program on the taskbar.
    Minimized,
    // Gone with the hidden application window: hidden.
    Away,
};

// The native side of one control. A backend creates the peer from the control's whole current
// state (it reads the control through its getters, including the kind-specific look); from then
// on the control calls the peer's methods for each change of its state. Input goes the other
// way: the backend calls the control's own input methods (Button::Click, ScrollBar::Scroll, ...)
// inside the application's dispatch, and hands keys to the form's keyboard road, which
// dispatches each of its steps. A peer never changes the control.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;

    // Left and top in the parent's client area. For a form: its designed screen position and its
    // client size; the backend adds the frame.
    virtual void setBounds(const Rect& bounds) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Caption of a form, label, button, radio button, group box or panel; text of an edit field.
    virtual void setText(const std::string& text) = 0;
    virtual void setFont(const Font& font) = 0;
    virtual void setColor(Color color) = 0;
    // The tooltip shown when the pointer rests on the control; empty means none (also while the
    // form's hints are off).
    virtual void setHint(const std::string& hint) = 0;
    // The control takes the keyboard focus.
    virtual void setFocus() = 0;

    // Kind-specific state; a peer of another kind ignores it.
    virtual void setChecked(bool /*checked*/) {}
    virtual void setScrollRange(int /*min*/, int /*max*/, int /*largeChange*/) {}
    virtual void setScrollPosition(int /*position*/) {}
    // The button is drawn as the one Enter clicks.
    virtual void setDefault(bool /*isDefault*/) {}
    // What assistive technology reads of the control changed (AccessibleName, AccessibleText, a
    // scroll bar's ValueText): the peer reads it again from the control.
    virtual void accessibilityChanged() {}
    // The rest of the look (alignment, word wrap, bevels, glyph, picture, stretch) changed: the
    // peer reads it again from the control.
    virtual void refresh() {}
};

// The native side of a form: a top-level window with a dialog border (fixed size, system menu
// and close box, no minimise or maximise box), owned by the application window. The form tells
// it how to stand on the screen through setDisplay (never setVisible). The backend reports the
// close box, Alt+F4 and the system menu's Close through Form::Close, keys through the form's
// keyboard road (Form::routeKey, or routeKeyDown and routeChar where the system reports the key
// and its character apart), and a focus the user moved through Form::focusChanged.
class FormPeer : public ControlPeer {
public:
    // By default a window without a minimised look: shown only when Shown.
    virtual void setDisplay(FormDisplay display) { setVisible(display == FormDisplay::Shown); }
    // Where the window goes each time it is shown: centred on the screen, or at the designed
    // screen position of setBounds.
    virtual void setPosition(FormPosition position) = 0;
};

} // namespace horavell
