#pragma once

#include "toolkit/Control.h"

namespace horavell {

// A frame that holds other controls, with its Caption as title (none when empty).
class GroupBox : public Control {
public:
    explicit GroupBox(Component* owner);

    ControlKind controlKind() const override { return ControlKind::GroupBox; }
};

} // namespace horavell
