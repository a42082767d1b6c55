#pragma once

#include <cstdint>
#include <vector>

namespace horavell {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// A palette image as plain data: glyphs and pictures are generated into this form, and each
// backend turns it into a native image.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;         // up to 256 colours
    std::vector<std::uint8_t> pixels; // palette indices, width * height, top row first
    bool transparent = false;         // the colour of the bottom-left pixel is drawn transparent

    bool empty() const { return width == 0 || height == 0; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // The colour drawn transparent, when transparent is set.
    Rgb transparentColor() const { return palette[at(0, height - 1)]; }
};

} // namespace horavell
