#pragma once

#include "toolkit/qt/QtPeer.h"

#include <memory>

namespace horavell {

// The controls that take input: push and glyph buttons, radio buttons, the scroll bar and edit
// fields. Their Qt signals reach the controls' own input methods (Button::Click,
// RadioButton::Click, ScrollBar::Scroll, Edit::textEdited) through the backend's dispatch; the
// native widget is then put back to the control's state, so clamping and refusals stay the
// control's. Keys never reach these widgets before the form's own keyboard handling (see
// QtKeyboard.h).
std::unique_ptr<QtPeer> makeInputPeer(QtDelivery& backend, Control& control, QWidget* parent);

} // namespace horavell
