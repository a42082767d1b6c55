#pragma once

#include "toolkit/Bitmap.h"
#include "toolkit/Graphics.h"

#include <string>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>

namespace horavell {

// The program's texts are UTF-8.
inline QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string fromQString(const QString& text) {
    return text.toStdString();
}

// A caption as it reads, without its "&" marks (toolkit/Mnemonic.h).
QString withoutMnemonics(const QString& caption);

inline QRect toQRect(const Rect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

// The palette role that stands for a system colour of the program's design, as the desktop's
// palette gives it:
//   BtnFace -> Window          (the face of dialogs; Button is the same on every common theme)
//   BtnText -> ButtonText
//   Window -> Base             (the background of edit fields)
//   WindowText -> WindowText
//   ActiveCaption -> Highlight (the desktop's accent stands in for the active title bar)
//   CaptionText -> HighlightedText
//   InfoBk -> ToolTipBase
//   InfoText -> ToolTipText
QPalette::ColorRole paletteRole(Color color);
// The colour of a role in the application's current palette.
QColor systemColor(Color color);

// A font of the program's design on this desktop: the face itself when it is installed, else a
// face with the same metrics ("Arial" -> Liberation Sans) or a plain sans serif ("MS Sans Serif",
// a bitmap face of Windows); the height is the character height in pixels, as Windows means a
// negative font height.
QFont toQFont(const Font& font);

// The image of a palette bitmap; with `transparent` set, the pixels of the bottom-left pixel's
// colour are fully transparent.
QImage toQImage(const Bitmap& bitmap);
// Part of a bitmap: the glyph images of a button lie side by side.
QImage toQImage(const Bitmap& bitmap, int left, int width);

} // namespace horavell
