#pragma once

#include "toolkit/Control.h"

namespace horavell {

enum class BevelShape { Box, Frame };
enum class BevelStyle { Lowered, Raised };

// A drawn frame without content (a lowered rectangular frame by default).
class Bevel : public Control {
public:
    explicit Bevel(Component* owner);

    ControlKind controlKind() const override { return ControlKind::Bevel; }

    BevelShape Shape() const { return m_shape; }
    void setShape(BevelShape shape);
    BevelStyle Style() const { return m_style; }
    void setStyle(BevelStyle style);

private:
    BevelShape m_shape = BevelShape::Frame;
    BevelStyle m_style = BevelStyle::Lowered;
};

} // namespace horavell
