#include "toolkit/RadioButton.h"

namespace horavell {

RadioButton::RadioButton(Component* owner) : ButtonControl(owner) {}

void RadioButton::setChecked(bool checked) {
    if (checked == Checked())
        return;
    ButtonControl::setChecked(checked);
    // Tab lands on a group at its checked button.
    setTabStop(checked);
    if (!checked || !Parent())
        return;
    for (Control* sibling : Parent()->Controls())
        if (sibling != this && sibling->controlKind() == ControlKind::RadioButton)
            static_cast<RadioButton*>(sibling)->setChecked(false);
}

} // namespace horavell
