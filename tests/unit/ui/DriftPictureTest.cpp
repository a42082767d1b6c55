/*
 * Checks drawDrift by its output: the tests hand it marks and fitted segments, then read the edges
 * the picture reports and the pixels of its bitmap. Where marks are looked up by moment and
 * offset, Place turns those into a column and a row from the reported edges, so the first test
 * settles the edges before it trusts any pixel. Time runs to the right and offsets run upwards,
 * while bitmap rows count downwards.
 */
#include "ui/DriftPicture.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace horavell {
namespace {

constexpr std::int64_t Day = 86'400'000;
constexpr std::int64_t March5 = 46'086 * Day;
constexpr int Width = 400;
constexpr int Height = 101;
// Place counts on this inset at all four sides. With it the plot covers columns 6 to 393 and rows
// 6 to 94; were the drawing's inset different, the tests would look beside the marks.
constexpr int Margin = 6;

// Where the picture put a moment and an offset, from the edges it reports.
struct Place {
    // Held by reference, so a Place must not outlive its picture.
    const DriftPicture& picture;
    // Needs lastMs above firstMs, or it divides by zero. Halfway through the period t is 0.5, 0.5
    // * 387 = 193.5 rounds to 194, and the column is 200.
    int x(std::int64_t trueMs) const {
        const double t = static_cast<double>(trueMs - picture.firstMs) /
                         static_cast<double>(picture.lastMs - picture.firstMs);
        return Margin + static_cast<int>(std::lround(t * (Width - 1 - 2 * Margin)));
    }
    // Subtracts from the lowest plot row because rows grow downwards. On a scale from -2500 to
    // 500, an offset of -1000 gives t = 0.5, 44 rows up from 94: row 50.
    int y(double offsetMs) const {
        const double t =
            (offsetMs - picture.bottomOffsetMs) / (picture.topOffsetMs - picture.bottomOffsetMs);
        return Height - 1 - Margin - static_cast<int>(std::lround(t * (Height - 1 - 2 * Margin)));
    }
};

TEST(DriftPictureTest, ChecksWithTheirBarsAndTheFittedLine) {
    // A clock that loses a second a day, checked by hand (+/- 0.5 s) on three days.
    const std::vector<DriftMark> marks{{March5, 0.0, 500.0, false},
                                       {March5 + Day, -1000.0, 500.0, false},
                                       {March5 + 2 * Day, -2000.0, 500.0, false}};
    const std::vector<DriftSegment> fit{{March5, 0.0, March5 + 2 * Day, -2000.0}};
    const DriftPicture picture = drawDrift(marks, fit, Width, Height);
    const Bitmap& bitmap = picture.bitmap;
    ASSERT_EQ(bitmap.width, Width);
    ASSERT_EQ(bitmap.height, Height);
    EXPECT_EQ(picture.firstMs, March5);
    EXPECT_EQ(picture.lastMs, March5 + 2 * Day);
    // The scale takes in the bars as well as the checks: 0 + 500 at the top, -2000 - 500 at the
    // bottom.
    EXPECT_EQ(picture.topOffsetMs, 500.0);
    EXPECT_EQ(picture.bottomOffsetMs, -2500.0);

    const Place at{picture};
    for (const DriftMark& mark : marks) {
        SCOPED_TRACE(mark.offsetMs);
        const int x = at.x(mark.trueMs);
        EXPECT_EQ(bitmap.at(x, at.y(mark.offsetMs)), DriftCheck);
        // 500 ms is about 15 of the 88 rows here, well outside a check's own 5 pixels, so these
        // ends can come from the bar alone.
        EXPECT_EQ(bitmap.at(x, at.y(mark.offsetMs + 500.0)), DriftCheck); // the bar's ends
        EXPECT_EQ(bitmap.at(x, at.y(mark.offsetMs - 500.0)), DriftCheck);
        EXPECT_NE(bitmap.at(x, at.y(mark.offsetMs - 500.0) + 2), DriftCheck); // and no further
    }
    // Between the checks the fitted line (within a pixel's rounding); above it nothing.
    const int x = at.x(March5 + Day / 2);
    // Half a day into the two, the line from 0 to -2000 has reached -500.
    const int y = at.y(-500.0);
    EXPECT_TRUE(bitmap.at(x, y - 1) == DriftLine || bitmap.at(x, y) == DriftLine ||
                bitmap.at(x, y + 1) == DriftLine);
    EXPECT_EQ(bitmap.at(x, y - 5), DriftBackground);
    // The line of no offset, dashed, and the frame.
    EXPECT_EQ(bitmap.at(Width - 2, at.y(0.0)), DriftFrame);
    EXPECT_EQ(bitmap.at(0, 50), DriftFrame);
    EXPECT_EQ(bitmap.at(200, Height - 1), DriftFrame);
}

// A server's check is a ring 9 pixels across, open where a hand check's 5 pixels are filled.
TEST(DriftPictureTest, AServersCheckIsALargerRingAHandCheckAFilledSquare) {
    const std::vector<DriftMark> marks{{March5, 100.0, 20.0, true},
                                       {March5 + Day, -900.0, 500.0, false}};
    const DriftPicture picture = drawDrift(marks, {}, Width, Height);
    const Place at{picture};
    // Cuts out 11 by 11 pixels around a mark. Other colours count as empty, so the frame or the
    // dashed line cannot spoil the pattern. The inset of 6 keeps the cut inside the bitmap even
    // for a mark at the plot's edge.
    const auto pixels = [&](std::int64_t trueMs, double offsetMs) {
        std::string rows;
        for (int dy = -5; dy <= 5; ++dy) {
            for (int dx = -5; dx <= 5; ++dx)
                rows += picture.bitmap.at(at.x(trueMs) + dx, at.y(offsetMs) + dy) == DriftCheck
                            ? '#'
                            : '.';
            rows += '\n';
        }
        return rows;
    };
    EXPECT_EQ(pixels(March5, 100.0), "...........\n"
                                     "...#####...\n"
                                     "..##...##..\n"
                                     ".##.....##.\n"
                                     ".#.......#.\n"
                                     ".#.......#.\n"
                                     ".#.......#.\n"
                                     ".##.....##.\n"
                                     "..##...##..\n"
                                     "...#####...\n"
                                     "...........\n");
    // The hand check's bar reaches 500 ms, beyond these rows.
    EXPECT_EQ(pixels(March5 + Day, -900.0), ".....#.....\n"
                                            ".....#.....\n"
                                            ".....#.....\n"
                                            "...#####...\n"
                                            "...#####...\n"
                                            "...#####...\n"
                                            "...#####...\n"
                                            "...#####...\n"
                                            ".....#.....\n"
                                            ".....#.....\n"
                                            ".....#.....\n");
}

TEST(DriftPictureTest, NoChecksLeaveTheEmptyFrame) {
    const DriftPicture picture = drawDrift({}, {}, Width, Height);
    // Leaves out the outermost pixels, where the frame runs. ASSERT stops at the first wrong pixel
    // instead of reporting thousands.
    for (int y = 1; y < Height - 1; ++y)
        for (int x = 1; x < Width - 1; ++x)
            ASSERT_EQ(picture.bitmap.at(x, y), DriftBackground) << x << ", " << y;
}

TEST(DriftPictureTest, ValuesTooLargeToDrawStayInsideThePicture) {
    const double huge = std::numeric_limits<double>::max();
    // The first three marks each hold one value that cannot set a scale. What remains is the
    // second mark's offset of 0 and the last mark with its bar, -1000 - 500 = -1500.
    const std::vector<DriftMark> marks{
        {March5, huge, 500.0, false},
        {March5, 0.0, std::numeric_limits<double>::infinity(), false},
        {March5 + Day, std::numeric_limits<double>::quiet_NaN(), 500.0, false},
        {March5 + 2 * Day, -1000.0, 500.0, false}};
    // The segment's rise, huge minus -huge, overflows a double to infinity.
    const DriftPicture picture =
        drawDrift(marks, {{March5, -huge, March5 + 2 * Day, huge}}, Width, Height);
    EXPECT_EQ(picture.bitmap.pixels.size(), static_cast<std::size_t>(Width * Height));
    EXPECT_EQ(picture.topOffsetMs, 0.0); // the scale is what can be drawn
    EXPECT_EQ(picture.bottomOffsetMs, -1500.0);
    EXPECT_EQ(picture.bitmap.at(Margin, Margin), DriftCheck); // the huge offset, at the top
}

TEST(DriftPictureTest, OneCheckStandsInTheMiddleOfADay) {
    const DriftPicture picture = drawDrift({{March5, 0.0, 0.0, false}}, {}, Width, Height);
    // A single check has no span of its own; half a day on either side keeps the time scale from
    // having zero width.
    EXPECT_EQ(picture.firstMs, March5 - Day / 2);
    EXPECT_EQ(picture.lastMs, March5 + Day / 2);
    EXPECT_EQ(picture.topOffsetMs, 1000.0);
    EXPECT_EQ(picture.bitmap.at(Width / 2, Height / 2), DriftCheck);
}

} // namespace
} // namespace horavell
