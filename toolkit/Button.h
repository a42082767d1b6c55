#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"

namespace horavell {

// A push button. A Default button is the one Enter clicks when no other button has the focus;
// a Cancel button is the one Esc clicks.
class Button : public Control {
public:
    explicit Button(Component* owner);

    ControlKind controlKind() const override { return ControlKind::Button; }

    bool Default() const { return m_default; }
    void setDefault(bool isDefault);
    bool Cancel() const { return m_cancel; }
    void setCancel(bool cancel) { m_cancel = cancel; }
    // The result the button gives its form when clicked; mrNone leaves the form's result alone.
    int ModalResult() const { return m_modalResult; }
    void setModalResult(int modalResult) { m_modalResult = modalResult; }

    // A click, by the user or the program: sets the form's ModalResult first, then runs OnClick,
    // so a modal form closes after the handler has finished, also when it failed.
    void Click();

    NotifyEvent OnClick;

    bool ownKey(Key key, ShiftState shift) override;
    bool mnemonicClick() override;

protected:
    bool acceptsFocus() const override { return true; }

private:
    bool m_default = false;
    bool m_cancel = false;
    int m_modalResult = mrNone;
};

} // namespace horavell
