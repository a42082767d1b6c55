#pragma once

#include "toolkit/BitBtn.h"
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

// An OK or Cancel glyph button of `form`, placed in the form as place() does: the button's kind
// makes it the default or the cancel button with its modal result, and `glyph` holds its normal
// image and, beside it, the greyed one.
inline BitBtn* kindButton(Form& form, const char* name, Rect bounds, const char* caption,
                          BitBtnKind kind, const Bitmap& glyph, int tabOrder) {
    auto* button = place<BitBtn>(form, form, name, bounds, caption);
    button->setKind(kind);
    button->setGlyph(glyph);
    button->setNumGlyphs(2);
    button->setTabOrder(tabOrder);
    return button;
}

} // namespace horavell
