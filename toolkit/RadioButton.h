#pragma once

#include "toolkit/ButtonControl.h"

namespace horavell {

// One choice of a group: the radio buttons lying in one parent. Checking one unchecks the
// others; only the checked one is a tab stop. A click checks it.
class RadioButton : public ButtonControl {
public:
    explicit RadioButton(Component* owner);

    ControlKind controlKind() const override { return ControlKind::RadioButton; }

    void setChecked(bool checked) override;

protected:
    void clicked() override { setChecked(true); }
};

} // namespace horavell
