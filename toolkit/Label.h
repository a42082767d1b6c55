#pragma once

#include "toolkit/Control.h"

namespace horavell {

enum class Alignment { LeftJustify, Center, RightJustify };

// A text on the form. A label fills its box with its Color before drawing the text. With AutoSize
// the peer sizes the box to the text; otherwise the box keeps its designed size and WordWrap breaks
// the text within its width.
class Label : public Control {
public:
    explicit Label(Component* owner);

    ControlKind controlKind() const override { return ControlKind::Label; }

    horavell::Alignment Alignment() const { return m_alignment; }
    void setAlignment(horavell::Alignment alignment);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wordWrap);

private:
    horavell::Alignment m_alignment = horavell::Alignment::LeftJustify;
    bool m_autoSize = true;
    bool m_wordWrap = false;
};

} // namespace horavell
