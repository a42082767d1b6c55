#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"

namespace horavell {

// One choice of a group: the radio buttons lying in one parent. Checking one unchecks the
// others; only the checked one is a tab stop.
class RadioButton : public Control {
public:
    explicit RadioButton(Component* owner);

    ControlKind controlKind() const override { return ControlKind::RadioButton; }

    bool Checked() const { return m_checked; }
    void setChecked(bool checked);

    // A click by the user or its mnemonic: checks the button, then runs OnClick.
    void Click();

    NotifyEvent OnClick;

    bool mnemonicClick() override;

protected:
    bool acceptsFocus() const override { return true; }

private:
    bool m_checked = false;
};

} // namespace horavell
