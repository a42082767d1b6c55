#pragma once

#include "toolkit/ButtonControl.h"

namespace horavell {

// An option that is on or off. A click turns it over.
class CheckBox : public ButtonControl {
public:
    explicit CheckBox(Component* owner);

    ControlKind controlKind() const override { return ControlKind::CheckBox; }

protected:
    void clicked() override { setChecked(!Checked()); }
};

} // namespace horavell
