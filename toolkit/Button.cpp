#include "toolkit/Button.h"

#include "toolkit/BitBtn.h"
#include "toolkit/Form.h"
#include "toolkit/Peer.h"

namespace horavell {

Button::Button(Component* owner) : Control(owner) {
    setTabStop(true);
}

void Button::setDefault(bool isDefault) {
    m_default = isDefault;
    toPeer([&](ControlPeer& peer) { peer.setDefault(isDefault); });
}

void Button::Click() {
    if (m_modalResult != mrNone)
        if (Form* form = parentForm())
            form->setModalResult(m_modalResult);
    if (OnClick)
        OnClick(*this);
}

bool Button::ownKey(Key key, ShiftState shift) {
    if (key != Key::Space || shift != ssNone)
        return false;
    Click();
    return true;
}

bool Button::mnemonicClick() {
    Click();
    return true;
}

BitBtn::BitBtn(Component* owner) : Button(owner) {}

void BitBtn::setKind(BitBtnKind kind) {
    m_kind = kind;
    if (kind == BitBtnKind::OK) {
        setDefault(true);
        setModalResult(mrOk);
    } else if (kind == BitBtnKind::Cancel) {
        setCancel(true);
        setModalResult(mrCancel);
    }
    toPeer([](ControlPeer& peer) { peer.refresh(); });
}

void BitBtn::setGlyph(const Bitmap& glyph) {
    m_glyph = glyph;
    toPeer([](ControlPeer& peer) { peer.refresh(); });
}

void BitBtn::setNumGlyphs(int numGlyphs) {
    m_numGlyphs = numGlyphs;
    toPeer([](ControlPeer& peer) { peer.refresh(); });
}

} // namespace horavell
