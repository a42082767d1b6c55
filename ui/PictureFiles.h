#pragma once

#include <cstdint>
#include <span>

// The files of assets/ as they are, embedded when the program is built (assets/CMakeLists.txt).
namespace horavell::pictureFiles {

extern const std::span<const std::uint8_t> horavellIco;
extern const std::span<const std::uint8_t> okGlyphBmp;
extern const std::span<const std::uint8_t> aboutOkGlyphBmp;
extern const std::span<const std::uint8_t> cancelGlyphBmp;
extern const std::span<const std::uint8_t> cogGlyphBmp;
extern const std::span<const std::uint8_t> aboutPictureBmp;

} // namespace horavell::pictureFiles
