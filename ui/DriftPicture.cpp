#include "ui/DriftPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace horavell {
namespace {

constexpr int margin = 6;            // pixels between the frame and the nearest mark
constexpr int markRadius = 2;        // a hand check is a filled square of 5 x 5 pixels
constexpr int ringRadius = 4;        // a server's check a ring 9 pixels across, white inside
constexpr double noScaleMs = 1000.0; // the offsets drawn when all are the same
// Offsets beyond some thirty years come from a mistyped check: they stay out of the scale and
// are drawn at its edge.
constexpr double drawableMs = 1e12;

class Canvas {
public:
    Canvas(int width, int height) {
        m_bitmap.width = width;
        m_bitmap.height = height;
        m_bitmap.palette = {{255, 255, 255}, {160, 160, 160}, {0, 64, 192}, {0, 0, 0}};
        m_bitmap.pixels.assign(static_cast<std::size_t>(width) * height, DriftBackground);
    }

    void plot(int x, int y, DriftColor color) {
        if (x >= 0 && y >= 0 && x < m_bitmap.width && y < m_bitmap.height)
            m_bitmap.pixels[static_cast<std::size_t>(y) * m_bitmap.width + x] = color;
    }

    // Bresenham's line, both ends included; dashed, two pixels of every three.
    void line(int x0, int y0, int x1, int y1, DriftColor color, bool dashed = false) {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (int step = 0;; ++step) {
            if (!dashed || step % 3 != 2)
                plot(x0, y0, color);
            if (x0 == x1 && y0 == y1)
                return;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    Bitmap take() { return std::move(m_bitmap); }

private:
    Bitmap m_bitmap;
};

// Maps [low, high] onto the pixels [first, last]; values beyond, and those too large to be
// numbers at all, to the nearer end.
struct Axis {
    double low;
    double high;
    int first;
    int last;

    int pixel(double value) const {
        if (std::isnan(value))
            return first;
        const double t = (std::clamp(value, low, high) - low) / (high - low);
        return first + static_cast<int>(std::lround(t * (last - first)));
    }
};

// The pixels whose centres lie within half a pixel of the circle make the ring; those within it
// are cleared, the bar's middle too, so that the ring reads as open at a glance.
void ring(Canvas& canvas, int x, int y) {
    const int inner = (2 * ringRadius - 1) * (2 * ringRadius - 1); // (2r - 1)^2 = 4 (r - 1/2)^2
    const int outer = (2 * ringRadius + 1) * (2 * ringRadius + 1);
    for (int dy = -ringRadius; dy <= ringRadius; ++dy)
        for (int dx = -ringRadius; dx <= ringRadius; ++dx) {
            const int distance = 4 * (dx * dx + dy * dy); // twice the distance, squared
            if (distance < inner)
                canvas.plot(x + dx, y + dy, DriftBackground);
            else if (distance <= outer)
                canvas.plot(x + dx, y + dy, DriftCheck);
        }
}

} // namespace

DriftPicture drawDrift(const std::vector<DriftMark>& marks,
                       const std::vector<DriftSegment>& segments, int width, int height) {
    width = std::max(width, 16);
    height = std::max(height, 16);
    Canvas canvas(width, height);
    canvas.line(0, 0, width - 1, 0, DriftFrame);
    canvas.line(0, height - 1, width - 1, height - 1, DriftFrame);
    canvas.line(0, 0, 0, height - 1, DriftFrame);
    canvas.line(width - 1, 0, width - 1, height - 1, DriftFrame);
    DriftPicture picture;
    if (marks.empty()) {
        picture.bitmap = canvas.take();
        return picture;
    }

    // The scale: every mark, bar and segment that can be drawn, and 0.
    double first = static_cast<double>(marks.front().trueMs);
    double last = first;
    double low = 0.0;
    double high = 0.0;
    const auto takeIn = [&](double at, double offset, double reach) {
        first = std::min(first, at);
        last = std::max(last, at);
        if (std::abs(offset) + std::abs(reach) < drawableMs) {
            low = std::min(low, offset - std::abs(reach));
            high = std::max(high, offset + std::abs(reach));
        }
    };
    for (const DriftMark& mark : marks)
        takeIn(static_cast<double>(mark.trueMs), mark.offsetMs, mark.uncertaintyMs);
    for (const DriftSegment& segment : segments) {
        takeIn(static_cast<double>(segment.fromMs), segment.fromOffsetMs, 0.0);
        takeIn(static_cast<double>(segment.toMs), segment.toOffsetMs, 0.0);
    }
    if (high - low <= 0.0) {
        low = -noScaleMs;
        high = noScaleMs;
    }
    if (last <= first) {
        first -= 43'200'000.0; // half a day either side of a single moment
        last += 43'200'000.0;
    }
    const Axis across{first, last, margin, width - 1 - margin};
    // Offsets grow upwards: the top row is the highest offset.
    const Axis up{low, high, height - 1 - margin, margin};

    const int zero = up.pixel(0.0);
    canvas.line(1, zero, width - 2, zero, DriftFrame, true);
    for (const DriftSegment& segment : segments)
        canvas.line(across.pixel(static_cast<double>(segment.fromMs)),
                    up.pixel(segment.fromOffsetMs), across.pixel(static_cast<double>(segment.toMs)),
                    up.pixel(segment.toOffsetMs), DriftLine);
    for (const DriftMark& mark : marks) {
        const int x = across.pixel(static_cast<double>(mark.trueMs));
        const int y = up.pixel(mark.offsetMs);
        const double reach = std::abs(mark.uncertaintyMs);
        canvas.line(x, up.pixel(mark.offsetMs - reach), x, up.pixel(mark.offsetMs + reach),
                    DriftCheck);
        if (mark.fromServer)
            ring(canvas, x, y);
        else
            for (int dy = -markRadius; dy <= markRadius; ++dy)
                for (int dx = -markRadius; dx <= markRadius; ++dx)
                    canvas.plot(x + dx, y + dy, DriftCheck);
    }
    picture.bitmap = canvas.take();
    picture.firstMs = static_cast<std::int64_t>(first);
    picture.lastMs = static_cast<std::int64_t>(last);
    picture.topOffsetMs = high;
    picture.bottomOffsetMs = low;
    return picture;
}

} // namespace horavell
