#pragma once

#include "toolkit/Bitmap.h"
#include "toolkit/Button.h"

namespace horavell {

// OK: the default button, carrying mrOk. Cancel: the cancel button, carrying mrCancel. Custom:
// whatever Default, Cancel and ModalResult say.
enum class BitBtnKind { Custom, OK, Cancel };

// A button with a glyph left of its caption. A glyph of NumGlyphs 2 holds the normal image and,
// beside it, the greyed one shown while the button is disabled.
class BitBtn : public Button {
public:
    explicit BitBtn(Component* owner);

    ControlKind controlKind() const override { return ControlKind::BitBtn; }

    BitBtnKind Kind() const { return m_kind; }
    // OK and Cancel set Default or Cancel and the ModalResult they carry.
    void setKind(BitBtnKind kind);
    const Bitmap& Glyph() const { return m_glyph; }
    void setGlyph(const Bitmap& glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int numGlyphs);

private:
    BitBtnKind m_kind = BitBtnKind::Custom;
    Bitmap m_glyph;
    int m_numGlyphs = 1;
};

} // namespace horavell
