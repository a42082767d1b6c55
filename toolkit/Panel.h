#pragma once

#include "toolkit/Control.h"

namespace horavell {

enum class BevelCut { None, Lowered, Raised };

// A filled box that holds other controls, framed by up to two bevels BevelWidth pixels wide.
class Panel : public Control {
public:
    explicit Panel(Component* owner);

    ControlKind controlKind() const override { return ControlKind::Panel; }

    BevelCut BevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(BevelCut cut);
    BevelCut BevelInner() const { return m_bevelInner; }
    void setBevelInner(BevelCut cut);
    int BevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);

private:
    BevelCut m_bevelOuter = BevelCut::Raised;
    BevelCut m_bevelInner = BevelCut::None;
    int m_bevelWidth = 1;
};

} // namespace horavell
