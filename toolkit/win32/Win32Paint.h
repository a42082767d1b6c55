#pragma once

#include "toolkit/Bitmap.h"
#include "toolkit/Graphics.h"
#include "toolkit/win32/Win32Theme.h"

#include <windows.h>

namespace horavell {

class BitBtn;
class Bevel;
class GroupBox;
class Panel;

// The system colour of a role (GetSysColor), and its brush (owned by the system).
int systemColorIndex(Color color);
COLORREF systemColor(Color color);
HBRUSH systemBrush(Color color);

// Draws the columns [sourceLeft, sourceLeft + sourceWidth) of a picture into `target`, scaled to
// it; where the picture is transparent, what lies under it shows. A greyed picture draws every
// other colour as the shadow of a 3-D face, for a disabled button whose glyph has no greyed twin.
void drawBitmap(HDC dc, const Bitmap& picture, int sourceLeft, int sourceWidth, const RECT& target,
                bool greyed = false);

// Frames `rect` with `width` rings of `topLeft` over `bottomRight` and shrinks it to the inside.
void drawFrame3D(HDC dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight, int width);

void drawPanel(HDC dc, const RECT& client, const Panel& panel, int bevelWidth, HFONT font);
void drawBevel(HDC dc, const RECT& client, const Bevel& bevel);
void drawGroupBox(HDC dc, const RECT& client, const GroupBox& box, HFONT font);
// How a glyph button is to be drawn besides its component's state.
struct BitBtnLook {
    const Win32ButtonTheme& theme;
    HFONT font;
    int dpi;
    bool isDefault;
    // The mouse is over the button.
    bool hot;
};

// An owner-drawn glyph button: the face, themed as the desktop's buttons are or classic, the
// glyph left of the caption, the group centred, the outline of the default or focused button and
// the focus rectangle. The glyph is scaled from 96 dots per inch to the look's.
void drawBitBtn(const DRAWITEMSTRUCT& item, const BitBtn& button, const BitBtnLook& look);

} // namespace horavell
