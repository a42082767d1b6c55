#pragma once

#include <cstddef>
#include <string>

namespace horavell {

// The "&" marks of a caption, the one rule for every control, menu item and menu drawn or
// exported elsewhere: "&x" marks x as the letter that chooses the caption's control or item (the
// first such mark counts), "&&" is a plain ampersand, and an "&" that ends the caption is shown
// as it is. Bytes: a UTF-8 caption keeps its multi-byte characters whole.
struct MarkedCaption {
    // The caption as it reads, without its marks.
    std::string text;
    // The byte offset in `text` of the marked letter; npos when nothing is marked.
    std::size_t letterAt = std::string::npos;
};
MarkedCaption parseMnemonic(const std::string& caption);

// The marked letter, upper case; 0 when nothing is marked.
char mnemonicLetter(const std::string& caption);
// The caption as it reads.
std::string withoutMnemonics(const std::string& caption);

} // namespace horavell
