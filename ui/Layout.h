#pragma once

#include "toolkit/BitBtn.h"
#include "toolkit/Control.h"
#include "toolkit/Form.h"
#include "toolkit/Graphics.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"

#include <optional>
#include <string>

namespace horavell {

// What a row of a design table gives beyond the fields that every control has, by the control's
// kind. Most kinds take nothing more; a field left out leaves the control as it was made.
template <class C>
struct KindLook {
    void applyTo(C&) const {}
};

template <>
struct KindLook<Label> {
    bool fixedSize = false; // the box keeps its designed size instead of fitting the text
    std::optional<Alignment> alignment = {};
    bool wordWrap = false; // the text breaks within the box's width
    void applyTo(Label& label) const {
        if (fixedSize)
            label.setAutoSize(false);
        if (alignment)
            label.setAlignment(*alignment);
        if (wordWrap)
            label.setWordWrap(true);
    }
};

template <>
struct KindLook<Panel> {
    std::optional<BevelCut> bevelOuter = {};
    std::optional<BevelCut> bevelInner = {};
    std::optional<int> bevelWidth = {}; // pixels
    void applyTo(Panel& panel) const {
        if (bevelOuter)
            panel.setBevelOuter(*bevelOuter);
        if (bevelInner)
            panel.setBevelInner(*bevelInner);
        if (bevelWidth)
            panel.setBevelWidth(*bevelWidth);
    }
};

template <>
struct KindLook<BitBtn> {
    // OK or Cancel: the form's default or cancel button, with the modal result it carries.
    std::optional<BitBtnKind> kind = {};
    const Bitmap* glyph = nullptr;
    // 2: the glyph holds its normal image and, beside it, the greyed one.
    std::optional<int> numGlyphs = {};
    void applyTo(BitBtn& button) const {
        if (kind)
            button.setKind(*kind);
        if (glyph)
            button.setGlyph(*glyph);
        if (numGlyphs)
            button.setNumGlyphs(*numGlyphs);
    }
};

// One row of a form's design table: the control's member, its name, its bounds in its parent
// (pixels at 96 dpi), its caption, its font and colour (its parent's when the row gives none),
// what its kind looks like, its hint, its tab order among its parent's controls and the name a
// screen reader gives it (its caption's when the row gives none). The member's type is the
// control's kind.
template <class C>
struct ControlDesign {
    C*& control;
    const char* name;
    Rect bounds;
    std::string caption = {};
    std::optional<Font> font = {};
    std::optional<Color> color = {};
    KindLook<C> look = {};
    const char* hint = "";
    int tabOrder = 0;
    const char* accessibleName = "";
};

// A row written in order names its kind by its member. (A row with named fields names its kind
// itself, ControlDesign<Button>{...}: not every compiler deduces it from the fields.)
template <class C>
ControlDesign(C*&, const char*, Rect, std::string = {}, std::optional<Font> = {})
    -> ControlDesign<C>;

// One row of a design table made into a control of `form`, placed in `parent`.
template <class C>
void placeRow(Form& form, Control& parent, const ControlDesign<C>& row) {
    auto* control = new C(&form);
    row.control = control;
    control->setName(row.name);
    control->setParent(&parent);
    control->setBounds(row.bounds.left, row.bounds.top, row.bounds.width, row.bounds.height);
    control->setCaption(row.caption);
    if (row.font)
        control->setFont(*row.font);
    if (row.color)
        control->setColor(*row.color);
    row.look.applyTo(*control);
    control->setHint(row.hint);
    control->setTabOrder(row.tabOrder);
    control->setAccessibleName(row.accessibleName);
}

// Makes the controls of one parent from its design table, in the table's order, which is the
// order they are drawn in, a later one over an earlier one, and stores each in its member.
template <class... C>
void placeDesigned(Form& form, Control& parent, const ControlDesign<C>&... rows) {
    (placeRow(form, parent, rows), ...);
}

} // namespace horavell
