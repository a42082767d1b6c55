#pragma once

#include "toolkit/Bitmap.h"

#include <cstdint>
#include <vector>

namespace horavell {

// The picture of the clock's drift in the time-check dialog, drawn into a bitmap so that every
// window system shows the same pixels: each check's own offset (the program's corrections taken
// out) against true time, with a bar for its uncertainty, and the fitted drift as a line.

struct DriftMark {
    std::int64_t trueMs = 0;    // when the check was made, ms on the date-time scale
    double offsetMs = 0.0;      // the clock's own offset then, positive ahead
    double uncertaintyMs = 0.0; // the bar reaches this far above and below
    bool fromServer = false;    // a time server's check: a ring, where a hand check is filled
};

// A piece of the fitted drift, from one moment's offset to another's.
struct DriftSegment {
    std::int64_t fromMs = 0;
    double fromOffsetMs = 0.0;
    std::int64_t toMs = 0;
    double toOffsetMs = 0.0;
};

struct DriftPicture {
    Bitmap bitmap;
    // What the picture's edges stand for, for the labels beside it.
    std::int64_t firstMs = 0;    // the left edge
    std::int64_t lastMs = 0;     // the right edge
    double topOffsetMs = 0.0;    // the top edge
    double bottomOffsetMs = 0.0; // the bottom edge
};

// The colours of the picture's palette, by index.
enum DriftColor : std::uint8_t {
    DriftBackground, // white
    DriftFrame,      // grey: the frame and the line of no offset
    DriftLine,       // blue: the fitted drift
    DriftCheck,      // black: the checks and their bars
};

// Draws the marks and the segments into a picture of `width` x `height` pixels (at least 16 x
// 16). The scale takes in every mark with its bar, every segment and no offset at all, with a
// margin; without marks the picture is the empty frame. Values too large to draw (a mistyped
// check) are drawn at the edge.
DriftPicture drawDrift(const std::vector<DriftMark>& marks,
                       const std::vector<DriftSegment>& segments, int width, int height);

} // namespace horavell
