// Pictures and fonts of the design as Qt draws them.
#include "tests/qt/QtFixture.h"
#include "toolkit/qt/QtLook.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStyle>
#include <QToolTip>

namespace horavell::test {
namespace {

TEST(LookTest, BottomLeftColourIsTransparentInEveryImageOfAGlyph) {
    // Two images of 2 x 2 side by side; index 0 and index 2 are both red, the bottom-left colour.
    Bitmap glyph{4, 2, {{255, 0, 0}, {0, 255, 0}, {255, 0, 0}}, {1, 0, 2, 1, 0, 1, 1, 2}, true};
    const QImage first = toQImage(glyph, 0, 2);
    const QImage second = toQImage(glyph, 2, 2);
    EXPECT_EQ(first.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(first.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(first.pixel(0, 1)), 0);
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0) << "another index of the same colour";
    EXPECT_EQ(second.pixel(0, 1), qRgb(0, 255, 0));
    glyph.transparent = false;
    EXPECT_EQ(toQImage(glyph).pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_TRUE(toQImage(glyph, 3, 2).isNull()) << "outside the bitmap";
}

TEST(LookTest, FacesOfTheDesignFallBackToInstalledFacesAtTheirPixelHeight) {
    qtApplication();
    for (const char* face : {"Arial", "MS Sans Serif", "No Such Face"}) {
        const QFont font = toQFont({face, 13, true, false, Color::WindowText});
        const QFontInfo info(font);
        EXPECT_EQ(info.pixelSize(), 13) << face;
        EXPECT_TRUE(info.bold()) << face;
        EXPECT_TRUE(QFontDatabase::families().contains(info.family())) << face;
    }
    const QFontInfo arial(toQFont({"Arial", 13}));
    EXPECT_TRUE(arial.family() == "Arial" || arial.family() == "Liberation Sans")
        << "a face with Arial's metrics, not " << arial.family().toStdString();
}

} // namespace
} // namespace horavell::test

namespace horavell::test {
namespace {

class HintLookTest : public QtTest {};

TEST_F(HintLookTest, HintsTakeTheApplicationsColourAndPause) {
    app.setHintColor(Color::Window);
    app.setHintPause(1200);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase),
              QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1200);
}

} // namespace
} // namespace horavell::test
