#include "toolkit/RadioButton.h"

#include "toolkit/Peer.h"

namespace horavell {

RadioButton::RadioButton(Component* owner) : Control(owner) {}

void RadioButton::setChecked(bool checked) {
    if (checked == m_checked)
        return;
    m_checked = checked;
    // Tab lands on a group at its checked button.
    setTabStop(checked);
    toPeer([&](ControlPeer& peer) { peer.setChecked(checked); });
    if (!checked || !Parent())
        return;
    for (Control* sibling : Parent()->Controls())
        if (sibling != this && sibling->controlKind() == ControlKind::RadioButton)
            static_cast<RadioButton*>(sibling)->setChecked(false);
}

void RadioButton::Click() {
    setChecked(true);
    if (OnClick)
        OnClick(*this);
}

bool RadioButton::mnemonicClick() {
    if (CanFocus())
        SetFocus();
    Click();
    return true;
}

} // namespace horavell
