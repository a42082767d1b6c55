#pragma once

#include "toolkit/Control.h"
#include "toolkit/Form.h"
#include "toolkit/Graphics.h"

#include <string>

namespace horavell {

// A control of `form`, named, placed in `parent` at its designed bounds (pixels at 96 dpi,
// relative to the parent) and captioned. Controls of one parent are drawn in the order they are
// placed, a later one over an earlier one.
template <class C>
C* place(Form& form, Control& parent, const char* name, Rect bounds,
         const std::string& caption = {}) {
    auto* control = new C(&form);
    control->setName(name);
    control->setParent(&parent);
    control->setBounds(bounds.left, bounds.top, bounds.width, bounds.height);
    control->setCaption(caption);
    return control;
}

} // namespace horavell
