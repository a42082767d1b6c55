#include "ui/Pictures.h"

#include "toolkit/Application.h"
#include "ui/PictureFiles.h"

#include <span>
#include <stdexcept>

namespace horavell {

namespace {

std::uint32_t le16(std::span<const std::uint8_t> data, std::size_t at) {
    return data[at] | static_cast<std::uint32_t>(data[at + 1]) << 8;
}

std::uint32_t le32(std::span<const std::uint8_t> data, std::size_t at) {
    return le16(data, at) | le16(data, at + 2) << 16;
}

// A bitmap file of the kind the generator writes: BITMAPINFOHEADER, 4 or 8 bits per pixel, no
// compression, rows bottom-up. Anything else means the build embedded a broken file.
Bitmap decodeBitmap(std::span<const std::uint8_t> file, bool transparent) {
    const auto broken = [] { return std::logic_error("an embedded picture is no bitmap file"); };
    constexpr std::size_t info = 14;
    if (file.size() < info + 40 || file[0] != 'B' || file[1] != 'M' || le32(file, info) != 40)
        throw broken();
    const auto width = static_cast<int>(le32(file, info + 4));
    const auto height = static_cast<int>(le32(file, info + 8));
    const std::uint32_t bits = le16(file, info + 14);
    if (bits != 4 && bits != 8)
        throw broken();
    const std::uint32_t colours = le32(file, info + 32) ? le32(file, info + 32) : 1u << bits;
    const std::size_t pixelsAt = le32(file, 10);
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    if (le32(file, info + 16) != 0 || width <= 0 || height <= 0 || colours > (1u << bits) ||
        info + 40 + 4 * colours > pixelsAt ||
        pixelsAt + stride * static_cast<std::size_t>(height) > file.size())
        throw broken();

    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.transparent = transparent;
    for (std::size_t i = 0; i < colours; ++i) {
        const std::size_t at = info + 40 + 4 * i; // blue, green, red, unused
        bitmap.palette.push_back({file[at + 2], file[at + 1], file[at]});
    }
    bitmap.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixelsAt + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            const std::uint8_t index =
                bits == 8 ? file[row + ux] : (file[row + ux / 2] >> (ux % 2 ? 0 : 4)) & 0x0F;
            if (index >= colours)
                throw broken();
            bitmap.pixels.push_back(index);
        }
    }
    return bitmap;
}

} // namespace

const std::vector<std::uint8_t>& programIconFile() {
    static const std::vector<std::uint8_t> file(pictureFiles::horavellIco.begin(),
                                                pictureFiles::horavellIco.end());
    return file;
}

Icon programIcon(const Application& application) {
    return application.loadIcon(programIconFile());
}

const Bitmap& okGlyph() {
    static const Bitmap glyph = decodeBitmap(pictureFiles::okGlyphBmp, true);
    return glyph;
}

const Bitmap& aboutOkGlyph() {
    static const Bitmap glyph = decodeBitmap(pictureFiles::aboutOkGlyphBmp, true);
    return glyph;
}

const Bitmap& cancelGlyph() {
    static const Bitmap glyph = decodeBitmap(pictureFiles::cancelGlyphBmp, true);
    return glyph;
}

const Bitmap& cogGlyph() {
    static const Bitmap glyph = decodeBitmap(pictureFiles::cogGlyphBmp, true);
    return glyph;
}

const Bitmap& aboutPicture() {
    static const Bitmap picture = decodeBitmap(pictureFiles::aboutPictureBmp, false);
    return picture;
}

} // namespace horavell
