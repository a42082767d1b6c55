#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace horavell {

// The texts of the settings file's three value kinds, written and read. "Blanks" are spaces;
// only ASCII characters count as digits, signs and marks, every other byte makes a text invalid.

// A 32-bit signed integer in decimal: a minus sign when negative, no plus sign, no leading zeros.
std::string formatInteger(std::int32_t value);

// "1" for true, "0" for false.
std::string formatFlag(bool value);

// A double in the general number form: rounded to 15 significant digits, trailing zeros of the
// fraction dropped (the decimal mark with them), zero as "0", a minus sign when negative. Fixed
// notation while the integer part has at most 15 digits and the rounded magnitude is at least
// 0.0001, otherwise one digit, the mark and the further digits, "E" and the exponent ("1E-5",
// "1.5E20"). `decimalSeparator` is the locale's mark. Raises EInvalidOp for an infinity or a NaN,
// which no value of the program ever is.
std::string formatReal(double value, char decimalSeparator);

// An integer text: optional leading blanks, then an optional sign and decimal digits within the
// 32-bit signed range, or "$" and hexadecimal digits up to FFFFFFFF (80000000 and above read as
// negative); a text longer than two characters that starts "0x" or "0X" counts as "$" and the
// rest. Nothing may follow the digits. Nothing for any other text, the empty one included.
std::optional<std::int32_t> parseInteger(std::string_view text);

// parseInteger, or `fallback` when the text is not an integer text.
std::int32_t readInteger(std::string_view text, std::int32_t fallback);

// A flag is an integer text that is not 0; `fallback` when the text is not an integer text.
bool readFlag(std::string_view text, bool fallback);

// A real text: optional blanks, an optional "+" or "-", digits, optionally a decimal mark and
// digits, optionally "E" or "e" with an optional sign and digits, optional blanks. The digits may
// be missing on either side of the mark, but a digit or the mark must follow the sign (or open the
// text), so "." reads 0 and "" is invalid; the exponent needs a digit. The mark is
// `decimalSeparator`, "." or ",", at most one of them, so that a file written under another
// locale stays readable. Raises EConvertError "'<text>' is not a valid floating point value" for
// any other text, the empty one included (a NUL byte in the text shown as \0), and EOverflow for a
// value too large for a double. A value too small for a double reads as 0 of its sign.
double parseReal(std::string_view text, char decimalSeparator);

} // namespace horavell
