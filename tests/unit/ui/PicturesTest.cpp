#include "ui/Pictures.h"

#include "tests/support/NamedCases.h"
#include "toolkit/Application.h"
#include "toolkit/headless/HeadlessBackend.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace horavell::test {
namespace {

using test::operator<<;

const Rgb Green{0, 128, 0};
const Rgb Lime{0, 255, 0};
const Rgb Red{255, 0, 0};
const Rgb Maroon{128, 0, 0};
const Rgb Silver{192, 192, 192};
const Rgb Grey{128, 128, 128};
const Rgb White{255, 255, 255};

std::uint32_t le(const std::vector<std::uint8_t>& data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | data[at + static_cast<std::size_t>(i)];
    return value;
}

// The icon file read back as the system reads it.
class ProgramIconFile : public ::testing::Test {
protected:
    static constexpr std::size_t Image = 22;               // after the directory and its entry
    static constexpr std::size_t Palette = Image + 40;     // after BITMAPINFOHEADER
    static constexpr std::size_t Colours = Palette + 64;   // 32 rows of 16 bytes, bottom-up
    static constexpr std::size_t Mask = Colours + 32 * 16; // 32 rows of 4 bytes, bottom-up

    Rgb colour(int x, int y) const {
        const std::size_t row = Colours + static_cast<std::size_t>(31 - y) * 16;
        const std::uint8_t pair = file[row + static_cast<std::size_t>(x / 2)];
        const std::size_t index = x % 2 ? pair & 0x0F : pair >> 4;
        const std::size_t at = Palette + 4 * index;
        return {file[at + 2], file[at + 1], file[at]};
    }
    bool transparent(int x, int y) const {
        const std::uint8_t byte =
            file[Mask + static_cast<std::size_t>(31 - y) * 4 + static_cast<std::size_t>(x / 8)];
        return (byte >> (7 - x % 8)) & 1;
    }

    const std::vector<std::uint8_t>& file = programIconFile();
};

TEST_F(ProgramIconFile, IsOneSixteenColourImageOf32By32In766Bytes) {
    ASSERT_EQ(file.size(), 766u);
    // ICONDIR: reserved, type 1 (icon), one image.
    EXPECT_EQ(le(file, 0, 2), 0u);
    EXPECT_EQ(le(file, 2, 2), 1u);
    EXPECT_EQ(le(file, 4, 2), 1u);
    // ICONDIRENTRY: 32 x 32, 16 colours, one plane, 4 bits, 744 bytes from offset 22.
    EXPECT_EQ(file[6], 32);
    EXPECT_EQ(file[7], 32);
    EXPECT_EQ(file[8], 16);
    EXPECT_EQ(le(file, 10, 2), 1u);
    EXPECT_EQ(le(file, 12, 2), 4u);
    EXPECT_EQ(le(file, 14, 4), 744u);
    EXPECT_EQ(le(file, 18, 4), Image);
    // BITMAPINFOHEADER: the height counts the colour image and the mask.
    EXPECT_EQ(le(file, Image, 4), 40u);
    EXPECT_EQ(le(file, Image + 4, 4), 32u);
    EXPECT_EQ(le(file, Image + 8, 4), 64u);
    EXPECT_EQ(le(file, Image + 12, 2), 1u);
    EXPECT_EQ(le(file, Image + 14, 2), 4u);
    EXPECT_EQ(le(file, Image + 16, 4), 0u);
    // A palette of 16 distinct colours, each with its unused fourth byte zero.
    std::set<std::uint32_t> palette;
    for (std::size_t i = 0; i < 16; ++i) {
        palette.insert(le(file, Palette + 4 * i, 4));
        EXPECT_EQ(file[Palette + 4 * i + 3], 0);
    }
    EXPECT_EQ(palette.size(), 16u);
}

TEST_F(ProgramIconFile, OnlyTheLeftmostColumnIsTransparent) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(transparent(x, y), x == 0) << x << "," << y;
}

TEST_F(ProgramIconFile, ShowsTheDiscOnTheGreenSquareWithTheRaysAboveAndTheBarInIt) {
    EXPECT_EQ(colour(1, 0), Green);
    EXPECT_EQ(colour(31, 31), Green);
    EXPECT_EQ(colour(16, 18), Lime);   // inside the bar
    EXPECT_EQ(colour(9, 18), Red);     // the disc beside the bar
    EXPECT_EQ(colour(16, 29), Maroon); // the rim at the bottom
    // The rays are above the disc: no light grey pixel outside the bar in the lower half.
    int raysAbove = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 1; x < 32; ++x)
            if (colour(x, y) == Silver && (x < 12 || x > 19)) {
                EXPECT_LT(y, 16) << x << "," << y;
                ++raysAbove;
            }
    EXPECT_GT(raysAbove, 5);
}

TEST(ProgramIcon, IsMadeByTheBackend) {
    HeadlessBackend backend;
    Application app(backend);
    EXPECT_NE(programIcon(app).Handle(), 0u);
}

struct BitmapCase {
    const char* name;
    const Bitmap& (*picture)();
    int width, height;
    std::size_t colours;
    bool transparent;
    bool twin; // the greyed image beside the normal one
    Rgb ink;   // the colour that gives the picture its meaning
};

class PictureTest : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(PictureTest, HasItsSizeColoursTransparencyAndGreyedTwin) {
    const BitmapCase& c = GetParam();
    const Bitmap& bitmap = c.picture();
    ASSERT_EQ(bitmap.width, c.width);
    ASSERT_EQ(bitmap.height, c.height);
    EXPECT_EQ(bitmap.palette.size(), c.colours);
    EXPECT_EQ(bitmap.pixels.size(), static_cast<std::size_t>(c.width * c.height));
    EXPECT_EQ(bitmap.transparent, c.transparent);
    bool inked = false;
    for (std::uint8_t index : bitmap.pixels) {
        ASSERT_LT(index, bitmap.palette.size());
        inked = inked || bitmap.palette[index] == c.ink;
    }
    EXPECT_TRUE(inked);
    if (c.transparent) {
        // The transparent colour is the background around the drawing, the corners included.
        const Rgb key = bitmap.transparentColor();
        EXPECT_EQ(bitmap.palette[bitmap.at(0, 0)], key);
        EXPECT_EQ(bitmap.palette[bitmap.at(c.width - 1, 0)], key);
        EXPECT_NE(c.ink, key);
    }
    if (c.twin) {
        // The right half is the greyed image for a disabled button: grey and white, no colour.
        const Rgb key = bitmap.transparentColor();
        int drawn = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = c.width / 2; x < c.width; ++x) {
                const Rgb pixel = bitmap.palette[bitmap.at(x, y)];
                if (pixel == key)
                    continue;
                EXPECT_TRUE(pixel == Grey || pixel == White) << x << "," << y;
                ++drawn;
            }
        EXPECT_GT(drawn, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureTest,
    ::testing::Values(BitmapCase{"Ok", okGlyph, 36, 18, 16, true, true, Green},
                      BitmapCase{"AboutOk", aboutOkGlyph, 36, 18, 256, true, true, Green},
                      BitmapCase{"Cancel", cancelGlyph, 36, 18, 16, true, true, Red},
                      BitmapCase{"Cog", cogGlyph, 16, 16, 16, true, false, Silver},
                      BitmapCase{"About", aboutPicture, 50, 50, 16, false, false, Red}),
    caseName);

TEST(AboutPicture, IsTheIconsDrawingRightWayUp) {
    const Bitmap& picture = aboutPicture();
    EXPECT_EQ(picture.palette[picture.at(0, 0)], Green);
    EXPECT_EQ(picture.palette[picture.at(25, 29)], Lime);   // inside the bar
    EXPECT_EQ(picture.palette[picture.at(25, 2)], Silver);  // the ray straight up
    EXPECT_EQ(picture.palette[picture.at(25, 45)], Maroon); // the rim at the bottom
}

} // namespace
} // namespace horavell::test
