#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"

namespace horavell {

// A button that is on or off, with its caption beside it: a radio button or a check box.
class ButtonControl : public Control {
public:
    bool Checked() const { return m_checked; }
    // Sets the state without running OnClick.
    virtual void setChecked(bool checked);

    // A click by the user, Space on the focused button or its mnemonic: what a click does to
    // the state (clicked), then OnClick.
    void Click();

    NotifyEvent OnClick;

    bool mnemonicClick() override;

protected:
    using Control::Control;
    bool acceptsFocus() const override { return true; }
    virtual void clicked() = 0;

private:
    bool m_checked = false;
};

} // namespace horavell
