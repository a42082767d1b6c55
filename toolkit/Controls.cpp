// The controls whose behaviour is their state alone: the peer draws them.
#include "toolkit/Bevel.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/Peer.h"

namespace horavell {

namespace {

template <class T>
void setLook(Control& control, T& field, const T& value) {
    field = value;
    if (control.peer())
        control.peer()->refresh();
}

} // namespace

Label::Label(Component* owner) : Control(owner) {}
void Label::setAlignment(horavell::Alignment alignment) {
    setLook(*this, m_alignment, alignment);
}
void Label::setAutoSize(bool autoSize) {
    setLook(*this, m_autoSize, autoSize);
}
void Label::setWordWrap(bool wordWrap) {
    setLook(*this, m_wordWrap, wordWrap);
}

Panel::Panel(Component* owner) : Control(owner) {}
void Panel::setBevelOuter(BevelCut cut) {
    setLook(*this, m_bevelOuter, cut);
}
void Panel::setBevelInner(BevelCut cut) {
    setLook(*this, m_bevelInner, cut);
}
void Panel::setBevelWidth(int width) {
    setLook(*this, m_bevelWidth, width);
}

Bevel::Bevel(Component* owner) : Control(owner) {}
void Bevel::setShape(BevelShape shape) {
    setLook(*this, m_shape, shape);
}
void Bevel::setStyle(BevelStyle style) {
    setLook(*this, m_style, style);
}

GroupBox::GroupBox(Component* owner) : Control(owner) {}

Image::Image(Component* owner) : Control(owner) {}
void Image::setPicture(const Bitmap& picture) {
    setLook(*this, m_picture, picture);
}
void Image::setStretch(bool stretch) {
    setLook(*this, m_stretch, stretch);
}

} // namespace horavell
