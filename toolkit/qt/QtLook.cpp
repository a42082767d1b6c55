#include "toolkit/qt/QtLook.h"

#include "toolkit/Mnemonic.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace horavell {

QString withoutMnemonics(const QString& caption) {
    return toQString(withoutMnemonics(fromQString(caption)));
}

QPalette::ColorRole paletteRole(Color color) {
    switch (color) {
    case Color::BtnFace:
        return QPalette::Window;
    case Color::BtnText:
        return QPalette::ButtonText;
    case Color::Window:
        return QPalette::Base;
    case Color::WindowText:
        return QPalette::WindowText;
    case Color::ActiveCaption:
        return QPalette::Highlight;
    case Color::CaptionText:
        return QPalette::HighlightedText;
    case Color::InfoBk:
        return QPalette::ToolTipBase;
    case Color::InfoText:
        return QPalette::ToolTipText;
    }
    return QPalette::Window;
}

QColor systemColor(Color color) {
    return QApplication::palette().color(QPalette::Active, paletteRole(color));
}

namespace {

// Faces to try for a face of the design that this desktop may lack, best first.
QStringList fallbackFaces(const QString& face) {
    if (face.compare("Arial", Qt::CaseInsensitive) == 0)
        return {"Liberation Sans", "Arimo", "Helvetica", "DejaVu Sans"};
    if (face.compare("MS Sans Serif", Qt::CaseInsensitive) == 0 ||
        face.compare("Microsoft Sans Serif", Qt::CaseInsensitive) == 0)
        return {"Microsoft Sans Serif", "Liberation Sans", "Arimo", "DejaVu Sans"};
    return {"Liberation Sans", "DejaVu Sans"};
}

QString installedFace(const QString& face) {
    const QStringList families = QFontDatabase::families();
    if (families.contains(face, Qt::CaseInsensitive))
        return face;
    for (const QString& candidate : fallbackFaces(face))
        if (families.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    return face;
}

} // namespace

QFont toQFont(const Font& font) {
    const QString face = toQString(font.name);
    QFont result(installedFace(face));
    result.setStyleHint(QFont::SansSerif);
    result.setPixelSize(font.height > 0 ? font.height : 11);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

QImage toQImage(const Bitmap& bitmap) {
    return toQImage(bitmap, 0, bitmap.width);
}

QImage toQImage(const Bitmap& bitmap, int left, int width) {
    if (bitmap.empty() || width <= 0 || left < 0 || left + width > bitmap.width)
        return {};
    QImage image(width, bitmap.height, QImage::Format_ARGB32);
    const auto colorAt = [&](int x, int y) {
        const std::uint8_t index = bitmap.at(x, y);
        return index < bitmap.palette.size() ? bitmap.palette[index] : Rgb{};
    };
    // The whole bitmap's bottom-left pixel decides, also for the second image of a glyph.
    const Rgb clear = colorAt(0, bitmap.height - 1);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb rgb = colorAt(left + x, y);
            if (bitmap.transparent && rgb == clear)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
            else
                image.setPixel(x, y, qRgb(rgb.red, rgb.green, rgb.blue));
        }
    return image;
}

} // namespace horavell
