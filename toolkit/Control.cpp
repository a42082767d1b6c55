#include "toolkit/Control.h"

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/Mnemonic.h"
#include "toolkit/Peer.h"

#include <algorithm>

namespace horavell {

Control::Control(Component* owner) : Component(owner) {}

Control::~Control() {
    // Controls lying in this one but owned elsewhere outlive it: they lose their place and their
    // native windows, which went with ours.
    for (Control* child : m_controls) {
        child->releasePeers();
        child->m_parent = nullptr;
    }
    if (m_parent) {
        if (Form* form = parentForm())
            form->controlGone(this);
        std::erase(m_parent->m_controls, this);
    }
    m_peer.reset();
}

void Control::setParent(Control* parent) {
    if (parent == m_parent)
        return;
    if (m_parent) {
        if (Form* form = parentForm())
            form->controlGone(this);
        releasePeers();
        std::erase(m_parent->m_controls, this);
    }
    m_parent = parent;
    if (!m_parent)
        return;
    m_tabOrder = static_cast<int>(m_parent->m_controls.size());
    m_parent->m_controls.push_back(this);
    if (m_parent->m_peer)
        createPeers();
}

Form* Control::parentForm() const {
    const Control* control = this;
    while (control->m_parent)
        control = control->m_parent;
    if (!control->m_isForm)
        return nullptr;
    return static_cast<Form*>(const_cast<Control*>(control));
}

void Control::setLeft(int left) {
    setBounds(left, Top(), Width(), Height());
}
void Control::setTop(int top) {
    setBounds(Left(), top, Width(), Height());
}
void Control::setWidth(int width) {
    setBounds(Left(), Top(), width, Height());
}
void Control::setHeight(int height) {
    setBounds(Left(), Top(), Width(), height);
}

void Control::setBounds(int left, int top, int width, int height) {
    m_bounds = {left, top, width, height};
    toPeer([&](ControlPeer& peer) { peer.setBounds(m_bounds); });
}

void Control::setVisible(bool visible) {
    m_visible = visible;
    toPeer([&](ControlPeer& peer) { peer.setVisible(visible); });
}

bool Control::Showing() const {
    for (const Control* control = this; control; control = control->m_parent)
        if (!control->m_visible)
            return false;
    return true;
}

void Control::setEnabled(bool enabled) {
    m_enabled = enabled;
    toPeer([&](ControlPeer& peer) { peer.setEnabled(enabled); });
}

bool Control::enabledInParents() const {
    for (const Control* control = this; control; control = control->m_parent)
        if (!control->m_enabled)
            return false;
    return true;
}

void Control::setCaption(const std::string& caption) {
    m_caption = caption;
    toPeer([&](ControlPeer& peer) { peer.setText(caption); });
}

void Control::setAccessibleName(const std::string& name) {
    m_accessibleName = name;
    toPeer([](ControlPeer& peer) { peer.accessibilityChanged(); });
}

void Control::setAccessibleText(const std::string& text) {
    m_accessibleText = text;
    toPeer([](ControlPeer& peer) { peer.accessibilityChanged(); });
}

void Control::setHint(const std::string& hint) {
    m_hint = hint;
    toPeer([&](ControlPeer& peer) { peer.setHint(shownHint()); });
}

std::string Control::shownHint() const {
    const Form* form = parentForm();
    return form && form->ShowHint() ? m_hint : std::string();
}

const Font& Control::Font() const {
    return m_parentFont && m_parent ? m_parent->Font() : m_font;
}

void Control::setFont(const horavell::Font& font) {
    m_font = font;
    setParentFont(false);
}

void Control::setParentFont(bool parentFont) {
    m_parentFont = parentFont;
    toPeer([&](ControlPeer& peer) { peer.setFont(Font()); });
    parentLookChanged();
}

Color Control::Color() const {
    return m_parentColor && m_parent ? m_parent->Color() : m_color;
}

void Control::setColor(horavell::Color color) {
    m_color = color;
    setParentColor(false);
}

void Control::setParentColor(bool parentColor) {
    m_parentColor = parentColor;
    toPeer([&](ControlPeer& peer) { peer.setColor(Color()); });
    parentLookChanged();
}

void Control::parentLookChanged() {
    for (Control* child : m_controls) {
        child->toPeer([&](ControlPeer& peer) {
            peer.setFont(child->Font());
            peer.setColor(child->Color());
            peer.setHint(child->shownHint());
        });
        child->parentLookChanged();
    }
}

bool Control::CanFocus() const {
    const Form* form = parentForm();
    return acceptsFocus() && form && usable();
}

bool Control::Focused() const {
    const Form* form = parentForm();
    return form && form->Visible() && form->ActiveControl() == this;
}

void Control::SetFocus() {
    if (Form* form = parentForm())
        form->setActiveControl(this);
}

bool Control::ownKey(Key, ShiftState) {
    return false;
}

char Control::mnemonic() const {
    return mnemonicLetter(m_caption);
}

void Control::createPeers() {
    Backend& backend = application().backend();
    if (m_isForm)
        m_peer = backend.createFormPeer(static_cast<Form&>(*this));
    else
        m_peer = backend.createControlPeer(*this, *m_parent->m_peer);
    for (Control* child : m_controls)
        child->createPeers();
}

void Control::releasePeers() {
    for (Control* child : m_controls)
        child->releasePeers();
    m_peer.reset();
}

} // namespace horavell
