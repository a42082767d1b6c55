#include "toolkit/ButtonControl.h"

#include "toolkit/Peer.h"

namespace horavell {

void ButtonControl::setChecked(bool checked) {
    if (checked == m_checked)
        return;
    m_checked = checked;
    toPeer([&](ControlPeer& peer) { peer.setChecked(checked); });
}

void ButtonControl::Click() {
    clicked();
    if (OnClick)
        OnClick(*this);
}

bool ButtonControl::mnemonicClick() {
    if (CanFocus())
        SetFocus();
    Click();
    return true;
}

} // namespace horavell
