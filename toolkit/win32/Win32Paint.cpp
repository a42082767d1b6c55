#include "toolkit/win32/Win32Paint.h"

#include "toolkit/Bevel.h"
#include "toolkit/BitBtn.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Panel.h"

#include <vector>

namespace horavell {

int systemColorIndex(Color color) {
    switch (color) {
    case Color::BtnFace:
        return COLOR_BTNFACE;
    case Color::BtnText:
        return COLOR_BTNTEXT;
    case Color::Window:
        return COLOR_WINDOW;
    case Color::WindowText:
        return COLOR_WINDOWTEXT;
    case Color::ActiveCaption:
        return COLOR_ACTIVECAPTION;
    case Color::CaptionText:
        return COLOR_CAPTIONTEXT;
    case Color::InfoBk:
        return COLOR_INFOBK;
    case Color::InfoText:
        return COLOR_INFOTEXT;
    }
    return COLOR_BTNFACE;
}

COLORREF systemColor(Color color) {
    return GetSysColor(systemColorIndex(color));
}

HBRUSH systemBrush(Color color) {
    return GetSysColorBrush(systemColorIndex(color));
}

void drawBitmap(HDC dc, const Bitmap& picture, int sourceLeft, int sourceWidth, const RECT& target,
                bool greyed) {
    if (picture.empty() || sourceWidth <= 0)
        return;
    // Two 32-bit top-down images of the part to draw: a mask, white where the picture is
    // transparent, which clears the picture's own pixels in the target; and the picture, black
    // where it is transparent, laid into them.
    const auto count = static_cast<std::size_t>(sourceWidth * picture.height);
    std::vector<std::uint32_t> mask(count);
    std::vector<std::uint32_t> pixels(count);
    const Rgb transparent = picture.transparent ? picture.transparentColor() : Rgb{};
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const std::uint32_t greyPixel = static_cast<std::uint32_t>(GetRValue(shadow)) << 16 |
                                    static_cast<std::uint32_t>(GetGValue(shadow)) << 8 |
                                    GetBValue(shadow);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < sourceWidth; ++x) {
            const Rgb rgb = picture.palette[picture.at(sourceLeft + x, y)];
            const auto at = static_cast<std::size_t>(y * sourceWidth + x);
            if (picture.transparent && rgb == transparent)
                mask[at] = 0xFFFFFF;
            else if (greyed)
                pixels[at] = greyPixel;
            else
                pixels[at] = static_cast<std::uint32_t>(rgb.red) << 16 |
                             static_cast<std::uint32_t>(rgb.green) << 8 | rgb.blue;
        }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = sourceWidth;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, COLORONCOLOR);
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    StretchDIBits(dc, target.left, target.top, width, height, 0, 0, sourceWidth, picture.height,
                  mask.data(), &info, DIB_RGB_COLORS, SRCAND);
    StretchDIBits(dc, target.left, target.top, width, height, 0, 0, sourceWidth, picture.height,
                  pixels.data(), &info, DIB_RGB_COLORS, SRCPAINT);
}

void drawFrame3D(HDC dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight, int width) {
    for (int ring = 0; ring < width && rect.right > rect.left && rect.bottom > rect.top; ++ring) {
        HBRUSH light = CreateSolidBrush(topLeft);
        HBRUSH dark = CreateSolidBrush(bottomRight);
        const RECT top{rect.left, rect.top, rect.right - 1, rect.top + 1};
        const RECT left{rect.left, rect.top, rect.left + 1, rect.bottom - 1};
        const RECT bottom{rect.left, rect.bottom - 1, rect.right, rect.bottom};
        const RECT right{rect.right - 1, rect.top, rect.right, rect.bottom};
        FillRect(dc, &top, light);
        FillRect(dc, &left, light);
        FillRect(dc, &bottom, dark);
        FillRect(dc, &right, dark);
        DeleteObject(light);
        DeleteObject(dark);
        InflateRect(&rect, -1, -1);
    }
}

namespace {

// The two colours of a bevel cut: a lowered one is lit from inside.
void cutColors(bool lowered, COLORREF& topLeft, COLORREF& bottomRight) {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    topLeft = lowered ? shadow : highlight;
    bottomRight = lowered ? highlight : shadow;
}

void drawCaption(HDC dc, const RECT& rect, const std::string& caption, HFONT font, COLORREF color,
                 UINT format) {
    if (caption.empty())
        return;
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    RECT inside = rect;
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &inside, format);
    SelectObject(dc, old);
}

} // namespace

void drawPanel(HDC dc, const RECT& client, const Panel& panel, int bevelWidth, HFONT font) {
    RECT rect = client;
    COLORREF topLeft = 0;
    COLORREF bottomRight = 0;
    if (panel.BevelOuter() != BevelCut::None) {
        cutColors(panel.BevelOuter() == BevelCut::Lowered, topLeft, bottomRight);
        drawFrame3D(dc, rect, topLeft, bottomRight, bevelWidth);
    }
    if (panel.BevelInner() != BevelCut::None) {
        cutColors(panel.BevelInner() == BevelCut::Lowered, topLeft, bottomRight);
        drawFrame3D(dc, rect, topLeft, bottomRight, bevelWidth);
    }
    FillRect(dc, &rect, systemBrush(panel.Color()));
    drawCaption(dc, rect, panel.Caption(), font, systemColor(panel.Font().color),
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void drawBevel(HDC dc, const RECT& client, const Bevel& bevel) {
    FillRect(dc, &client, systemBrush(bevel.Color()));
    COLORREF topLeft = 0;
    COLORREF bottomRight = 0;
    cutColors(bevel.Style() == BevelStyle::Lowered, topLeft, bottomRight);
    RECT rect = client;
    if (bevel.Shape() == BevelShape::Box) {
        drawFrame3D(dc, rect, topLeft, bottomRight, 1);
        return;
    }
    // A frame is an etched line: one ring in the cut's first colour, and a second one in the
    // other colour a pixel further in and down.
    RECT outer{client.left, client.top, client.right - 1, client.bottom - 1};
    RECT inner{client.left + 1, client.top + 1, client.right, client.bottom};
    drawFrame3D(dc, inner, bottomRight, bottomRight, 1);
    drawFrame3D(dc, outer, topLeft, topLeft, 1);
}

void drawGroupBox(HDC dc, const RECT& client, const GroupBox& box, HFONT font) {
    FillRect(dc, &client, systemBrush(box.Color()));
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    RECT frame = client;
    if (!box.Caption().empty())
        frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (box.Caption().empty())
        return;
    SIZE extent{};
    old = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, box.Caption().c_str(), static_cast<int>(box.Caption().size()),
                          &extent);
    SelectObject(dc, old);
    RECT title{client.left + 8, client.top, client.left + 8 + extent.cx, client.top + extent.cy};
    FillRect(dc, &title, systemBrush(box.Color()));
    drawCaption(dc, title, box.Caption(), font, systemColor(box.Font().color),
                DT_LEFT | DT_SINGLELINE);
}

void drawBitBtn(const DRAWITEMSTRUCT& item, const BitBtn& button, const BitBtnLook& look) {
    const auto scale = [&look](int pixels) { return MulDiv(pixels, look.dpi, 96); };
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool themed = look.theme.themed();
    if (themed) {
        using State = Win32ButtonTheme::State;
        const State state = disabled                    ? State::Disabled
                            : pushed                    ? State::Pressed
                            : look.hot                  ? State::Hot
                            : look.isDefault || focused ? State::Default
                                                        : State::Normal;
        look.theme.drawFace(dc, rect, state);
    } else {
        if (look.isDefault || focused) {
            FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&rect, -1, -1);
        }
        DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
        InflateRect(&rect, -3, -3);
    }

    const Bitmap& glyph = button.Glyph();
    const int count = button.NumGlyphs() > 0 ? button.NumGlyphs() : 1;
    const int glyphWidth = glyph.empty() ? 0 : glyph.width / count;
    const int shownWidth = scale(glyphWidth);
    const int shownHeight = scale(glyph.height);
    const std::string& caption = button.Caption();
    HGDIOBJ old = SelectObject(dc, look.font);
    RECT textRect{0, 0, 0, 0};
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &textRect,
              DT_CALCRECT | DT_SINGLELINE);
    const int spacing = glyphWidth > 0 && !caption.empty() ? scale(4) : 0;
    const int total = shownWidth + spacing + (textRect.right - textRect.left);
    // A classic face moves its content with the press; a themed one changes its face only.
    const int offset = pushed && !themed ? 1 : 0;
    int left = (item.rcItem.left + item.rcItem.right - total) / 2 + offset;
    const int middle = (item.rcItem.top + item.rcItem.bottom) / 2 + offset;

    if (glyphWidth > 0) {
        const bool twin = disabled && count > 1;
        const RECT target{left, middle - shownHeight / 2, left + shownWidth,
                          middle - shownHeight / 2 + shownHeight};
        drawBitmap(dc, glyph, twin ? glyphWidth : 0, glyphWidth, target, disabled && !twin);
        left += shownWidth + spacing;
    }
    const int textHeight = textRect.bottom - textRect.top;
    RECT text{left, middle - textHeight / 2, left + textRect.right - textRect.left,
              middle - textHeight / 2 + textHeight};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    const UINT prefix = (item.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | prefix);
    SelectObject(dc, old);
    if (focused && !(item.itemState & ODS_NOFOCUSRECT))
        DrawFocusRect(dc, &rect);
}

} // namespace horavell
