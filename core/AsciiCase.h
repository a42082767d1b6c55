#pragma once

#include <algorithm>
#include <string_view>

namespace horavell {

// Case-blind comparison of the ASCII letters only: other bytes, those of UTF-8 sequences
// included, must match exactly, so the result never depends on the process locale.
constexpr char lowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

} // namespace horavell
