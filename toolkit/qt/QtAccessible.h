#pragma once

#include <string>

class QWidget;

namespace horavell {

// What assistive technology (AT-SPI on Linux, as screen readers such as Orca use it) finds in
// the program's windows beyond what Qt's own widgets tell it. The painted controls get an
// interface of their kind: a label is a static text named by its caption, as a sighted user
// reads it; panels, group boxes and pictures are panes, groupings and graphics named by their
// captions; a form is a window, a dialog when it is not the main form; the popup menu drawn by
// the program is a popup menu of menu items named by their captions, checked or not, whose press
// action chooses them as Enter does. The controls that take input are Qt's own widgets, and what
// assistive technology does to them reaches the controls as the mouse and the keyboard do
// (QtInputs.h).
//
// Installed once, by the backend.
void installAccessibility();

// A painted control's caption changed: assistive technology hears of the new name.
void announceNameChanged(QWidget& widget);

// Has a screen reader speak the text once (Backend::announce).
void announceText(const std::string& text);

class MenuPopup;
// The popup menu's selection moved to the entry: assistive technology hears of the item (a
// screen reader speaks it).
void announceMenuSelection(MenuPopup& popup, int index);

} // namespace horavell
