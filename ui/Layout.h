#pragma once

#include "toolkit/BitBtn.h"
#include "toolkit/Control.h"
#include "toolkit/Form.h"
#include "toolkit/Graphics.h"

#include <optional>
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

// One row of a form's design table: the control's member, its name, its bounds in its parent
// (as place() takes them), its caption, its font (its parent's when the row gives none), its hint
// and its tab order. The member's type is the control's kind.
template <class C>
struct ControlDesign {
    C*& control;
    const char* name;
    Rect bounds;
    std::string caption = {};
    std::optional<Font> font = {};
    const char* hint = "";
    int tabOrder = 0;
};

// A row written in order names its kind by its member. (A row with named fields names its kind
// itself, ControlDesign<Button>{...}: not every compiler deduces it from the fields.)
template <class C>
ControlDesign(C*&, const char*, Rect, std::string = {}, std::optional<Font> = {})
    -> ControlDesign<C>;

// One row of a design table made into its control.
template <class C>
void placeRow(Form& form, Control& parent, const ControlDesign<C>& row) {
    row.control = place<C>(form, parent, row.name, row.bounds, row.caption);
    if (row.font)
        row.control->setFont(*row.font);
    row.control->setHint(row.hint);
    row.control->setTabOrder(row.tabOrder);
}

// Makes the controls of one parent from its design table, in the table's order, which is the
// order they are drawn in, and stores each in its member.
template <class... C>
void placeDesigned(Form& form, Control& parent, const ControlDesign<C>&... rows) {
    (placeRow(form, parent, rows), ...);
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
