#include "toolkit/Edit.h"

#include "toolkit/Peer.h"

namespace horavell {

Edit::Edit(Component* owner) : Control(owner) {
    setTabStop(true);
}

void Edit::setText(const std::string& text) {
    if (text == m_text)
        return;
    m_text = text;
    toPeer([&](ControlPeer& peer) { peer.setText(m_text); });
    if (OnChange)
        OnChange(*this);
}

bool Edit::KeyPress(char& key) {
    if (OnKeyPress)
        OnKeyPress(*this, key);
    return key != 0;
}

void Edit::textEdited(const std::string& text) {
    if (text == m_text)
        return;
    m_text = text;
    if (OnChange)
        OnChange(*this);
}

} // namespace horavell
