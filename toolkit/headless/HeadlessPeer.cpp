/*
 * Keeps a plain record of what a control shows, with no real window behind it. Construction copies
 * the control's current properties into the record and registers the peer with the backend;
 * destruction takes it out again. Focus and the list of shown forms concern several peers, so
 * those changes also go through the backend's shared containers.
 */
#include "toolkit/headless/HeadlessPeer.h"

#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/RadioButton.h"
#include "toolkit/ScrollBar.h"

#include <algorithm>

namespace horavell {

HeadlessPeer::HeadlessPeer(HeadlessBackend& owner, Control& shown)
    : backend(owner), control(shown) {
    state.kind = control.controlKind();
    state.bounds = control.BoundsRect();
    state.visible = control.Visible();
    state.enabled = control.Enabled();
    state.hint = control.shownHint();
    state.font = control.Font();
    state.color = control.Color();
    // The casts below are unchecked: they rely on controlKind() matching the control's real class.
    switch (state.kind) {
    case ControlKind::Edit:
        state.text = static_cast<Edit&>(control).Text();
        break;
    case ControlKind::RadioButton:
        state.text = control.Caption();
        state.checked = static_cast<RadioButton&>(control).Checked();
        break;
    case ControlKind::CheckBox:
        state.text = control.Caption();
        state.checked = static_cast<CheckBox&>(control).Checked();
        break;
    case ControlKind::ScrollBar: {
        auto& bar = static_cast<ScrollBar&>(control);
        setScrollRange(bar.Min(), bar.Max(), bar.LargeChange());
        state.position = bar.Position();
        break;
    }
    case ControlKind::Button:
    case ControlKind::BitBtn:
        state.text = control.Caption();
        state.isDefault = static_cast<Button&>(control).Default();
        break;
    case ControlKind::Form:
        state.text = control.Caption();
        state.formPosition = static_cast<Form&>(control).Position();
        break;
    default:
        state.text = control.Caption();
        break;
    }
    // The map holds a plain pointer under the control's address, so the destructor has to remove
    // it.
    backend.m_peers[&control] = this;
}

HeadlessPeer::~HeadlessPeer() {
    backend.m_peers.erase(&control);
    // Compares addresses only, so this does nothing for a control that is not in the list.
    std::erase(backend.m_shownForms, &control);
}

void HeadlessPeer::setDisplay(FormDisplay display) {
    state.display = display;
    state.visible = display == FormDisplay::Shown;
    auto* form = static_cast<Form*>(&control);
    // Removing before appending keeps a form in the list once, latest shown last: A, B, then A
    // again gives B, A.
    std::erase(backend.m_shownForms, form);
    if (state.visible)
        backend.m_shownForms.push_back(form);
}

void HeadlessPeer::setFocus() {
    const Form* form = control.parentForm();
    // Focus is exclusive within one form; other forms keep theirs. This peer is cleared too, so
    // its own flag must be set after the loop.
    for (auto& [other, peer] : backend.m_peers)
        if (other->parentForm() == form)
            peer->state.focused = false;
    state.focused = true;
    // A native edit field selects its whole text when it gets the focus from the keyboard or
    // the program; a click puts the caret back, or selects it all where the field asks for it
    // (see HeadlessBackend::click).
    state.selectedAll = state.kind == ControlKind::Edit;
}

// The position is not clamped: 90 stays 90 when max drops to 50.
void HeadlessPeer::setScrollRange(int min, int max, int largeChange) {
    state.min = min;
    state.max = max;
    state.largeChange = largeChange;
}

} // namespace horavell
