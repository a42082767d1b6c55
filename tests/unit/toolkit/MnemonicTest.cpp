/*
 * Checks that a caption is split into its shown text and its marked letter, and that the two
 * shorter helpers agree with the full parse.
 */
#include "toolkit/Mnemonic.h"

#include <string>

#include <gtest/gtest.h>

namespace horavell {
namespace {

TEST(Mnemonic, TheFirstSingleAmpersandMarksALetterAndDoubledOnesReadAsOne) {
    constexpr std::size_t none = std::string::npos;
    const struct {
        const char* caption;
        const char* text;
        // A byte index into the shown text, not into the caption. In "&&&x" the first pair reads
        // as "&" and the third marks x, at 1. In "Gr\xC3\xBC&n" the two-byte letter puts n at 4.
        std::size_t letterAt;
        char letter;
    } cases[] = {
        {"&Tweak...", "Tweak...", 0, 'T'},
        {"Auto &Closedown", "Auto Closedown", 5, 'C'},
        {"R&&D", "R&D", none, 0},
        {"Save && &quit", "Save & quit", 7, 'Q'},
        {"&First &second", "First second", 0, 'F'},
        {"trailing&", "trailing&", none, 0},
        {"&&&x", "&x", 1, 'X'},
        {"&_", "_", 0, '_'},
        {"&1 hour", "1 hour", 0, '1'},
        {"Gr\xC3\xBC&n", "Gr\xC3\xBCn", 4, 'N'},
        {"", "", none, 0},
    };
    for (const auto& c : cases) {
        const MarkedCaption parsed = parseMnemonic(c.caption);
        EXPECT_EQ(parsed.text, c.text) << c.caption;
        EXPECT_EQ(parsed.letterAt, c.letterAt) << c.caption;
        EXPECT_EQ(mnemonicLetter(c.caption), c.letter) << c.caption;
        EXPECT_EQ(withoutMnemonics(c.caption), c.text) << c.caption;
    }
}

} // namespace
} // namespace horavell
