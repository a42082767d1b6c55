#pragma once

#include "toolkit/Bitmap.h"
#include "toolkit/Control.h"

namespace horavell {

// A picture; with Stretch it is scaled to the control's box, else drawn at its own size from the
// top-left corner.
class Image : public Control {
public:
    explicit Image(Component* owner);

    ControlKind controlKind() const override { return ControlKind::Image; }

    const Bitmap& Picture() const { return m_picture; }
    void setPicture(const Bitmap& picture);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool stretch);

private:
    Bitmap m_picture;
    bool m_stretch = false;
};

} // namespace horavell
