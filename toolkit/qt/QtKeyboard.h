#pragma once

#include "toolkit/Input.h"

#include <optional>

class QKeyEvent;

namespace horavell {

class Form;

// Qt's keys as the program's keys; none for a key that does nothing in a window.
std::optional<Key> toKey(int qtKey);
ShiftState toShiftState(int qtModifiers);

// The character a key press types, as Windows would send it: Ctrl+letter gives the control
// character 0x01..0x1A (Ctrl+V is 0x16), Backspace 0x08, Enter 0x0D, Esc 0x1B; nothing with Alt
// held and nothing for keys that type no character (arrows, Delete, function keys). A character
// that an 8-bit text cannot hold arrives as '?', as an ANSI window gets it.
char typedChar(const QKeyEvent& event);

// A key pressed in a form's window, before any widget sees it, down the form's keyboard road
// (Form::routeKey). True when the event goes no further: the key was used or dropped, or the
// focused field was given another character's command instead. A character that a focused edit
// field would insert meets its key filter even when the key types nothing for the form (Alt
// held, or believed held).
bool handleFormKey(Form& form, const QKeyEvent& event);

} // namespace horavell
