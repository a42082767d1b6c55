#include "toolkit/CheckBox.h"

#include "toolkit/Peer.h"

namespace horavell {

CheckBox::CheckBox(Component* owner) : Control(owner) {
    setTabStop(true);
}

void CheckBox::setChecked(bool checked) {
    if (checked == m_checked)
        return;
    m_checked = checked;
    toPeer([&](ControlPeer& peer) { peer.setChecked(checked); });
}

void CheckBox::Click() {
    setChecked(!m_checked);
    if (OnClick)
        OnClick(*this);
}

bool CheckBox::mnemonicClick() {
    if (CanFocus())
        SetFocus();
    Click();
    return true;
}

} // namespace horavell
