#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"

namespace horavell {

// An option that is on or off, with its caption beside the box.
class CheckBox : public Control {
public:
    explicit CheckBox(Component* owner);

    ControlKind controlKind() const override { return ControlKind::CheckBox; }

    bool Checked() const { return m_checked; }
    // Sets the option without running OnClick.
    void setChecked(bool checked);

    // A click by the user, Space on the focused box or its mnemonic: turns the option over,
    // then runs OnClick.
    void Click();

    NotifyEvent OnClick;

    bool mnemonicClick() override;

protected:
    bool acceptsFocus() const override { return true; }

private:
    bool m_checked = false;
};

} // namespace horavell
