#pragma once

#include "toolkit/Control.h"
#include "toolkit/Events.h"

#include <string>

namespace horavell {

// A horizontal scroll bar (the program's slider). Every new position, from the program or the
// user, is clamped to [Min, Max], and OnChange runs only when the position really changes.
class ScrollBar : public Control {
public:
    explicit ScrollBar(Component* owner);

    ControlKind controlKind() const override { return ControlKind::ScrollBar; }

    int Position() const { return m_position; }
    void setPosition(int position);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void setMax(int max);
    // Sets all three at once; throws EInvalidOperation when min > max. The position is clamped.
    void setParams(int position, int min, int max);
    int SmallChange() const { return m_smallChange; }
    void setSmallChange(int smallChange) { m_smallChange = smallChange; }
    int LargeChange() const { return m_largeChange; }
    void setLargeChange(int largeChange);

    // The position as the user should hear it (the rate it stands for, in words): assistive
    // technology reads this text as the bar's value, in place of the number, and speaks each
    // change of it while the bar has the focus. Empty: the number.
    const std::string& ValueText() const { return m_valueText; }
    void setValueText(const std::string& text);

    NotifyEvent OnChange;

    // The user moved the bar: arrows by SmallChange, beside the thumb by LargeChange, to Min or
    // Max, or the thumb dragged to thumbPosition (every new position while dragging counts).
    void Scroll(ScrollCode code, int thumbPosition = 0);

    // With the focus: Left/Up and Right/Down by SmallChange (Right and Down towards Max),
    // PageUp/PageDown by LargeChange, Home/End to Min/Max.
    bool ownKey(Key key, ShiftState shift) override;

protected:
    bool acceptsFocus() const override { return true; }

private:
    int m_position = 0;
    int m_min = 0;
    int m_max = 100;
    int m_smallChange = 1;
    int m_largeChange = 1;
    std::string m_valueText;
    std::string m_announcedText; // the value text a screen reader heard last
};

} // namespace horavell
