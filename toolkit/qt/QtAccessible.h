#pragma once

#include <string>

class QWidget;

namespace horavell {

// What assistive technology (AT-SPI on Linux, as screen readers such as Orca use it) finds in
// the program's windows beyond what Qt's own widgets tell it. The painted controls get an
// interface of their kind, named by the control's accessible name or caption: a label is a static
// text, panels, group boxes and pictures are panes, groupings and graphics, and a control with an
// accessible text is that one static text; a scroll bar with a value text is a named slider whose
// value is those words; a form is a window, a dialog when it is not the main form; the popup menu
// drawn by the program is a popup menu among the application's windows, of menu items (options:
// check boxes) named by their captions, checked or not, whose press action chooses them as Enter
// does. The controls that take input are Qt's own widgets, and what assistive technology does to
// them reaches the controls as the mouse and the keyboard do (QtInputs.h).
//
// Installed once, by the backend.
void installAccessibility();

// A painted control's caption changed: assistive technology hears of the new name.
void announceNameChanged(QWidget& widget);

// Has a screen reader speak the text once (Backend::announce).
void announceText(const std::string& text);

} // namespace horavell
