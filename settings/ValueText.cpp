#include "settings/ValueText.h"

#include "core/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace horavell {

namespace {

constexpr int RealDigits = 15; // significant digits of a written real

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigitValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    return at;
}

std::optional<std::int32_t> parseHex(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0 || value > 0x0FFF'FFFFu) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    // The hexadecimal form is the 32-bit pattern: 80000000 and above are the negative numbers.
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// A real text taken apart: the value is 0.<digits> x 10^exponent, with `digits` free of leading
// and trailing zeros (empty for zero).
struct DecimalParts {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
};

// Enough digits to decide the rounding of any double; the digits after them only count as
// "something more", so a megabyte of digits costs no more than this.
constexpr std::size_t KeptDigits = 800;
// Far beyond any double's decimal exponent, small enough that sums of two cannot overflow.
constexpr std::int64_t ExponentCap = 1'000'000'000;

class RealScanner {
public:
    RealScanner(std::string_view text, char decimalSeparator)
        : m_text(text), m_separator(decimalSeparator) {}

    // The parts of the text, or nothing when it breaks the rule.
    std::optional<DecimalParts> scan() {
        DecimalParts parts;
        m_at = skipBlanks(m_text, 0);
        if (peekIs('+') || peekIs('-')) {
            parts.negative = m_text[m_at] == '-';
            ++m_at;
        }
        if (!(peekDigit() || peekMark())) {
            return std::nullopt;
        }
        std::int64_t scale = 0;
        while (peekDigit()) {
            if (addDigit(parts.digits, m_text[m_at++])) {
                ++scale;
            }
        }
        if (peekMark()) {
            ++m_at;
            while (peekDigit()) {
                if (!addDigit(parts.digits, m_text[m_at++])) {
                    --scale;
                }
            }
        }
        std::int64_t exponent = 0;
        if (peekIs('E') || peekIs('e')) {
            ++m_at;
            bool negativeExponent = false;
            if (peekIs('+') || peekIs('-')) {
                negativeExponent = m_text[m_at] == '-';
                ++m_at;
            }
            if (!peekDigit()) {
                return std::nullopt;
            }
            while (peekDigit()) {
                exponent = std::min(exponent * 10 + (m_text[m_at++] - '0'), ExponentCap);
            }
            if (negativeExponent) {
                exponent = -exponent;
            }
        }
        if (skipBlanks(m_text, m_at) != m_text.size()) {
            return std::nullopt;
        }
        while (!parts.digits.empty() && parts.digits.back() == '0') {
            parts.digits.pop_back();
        }
        parts.exponent = std::clamp(scale, -ExponentCap, ExponentCap) + exponent;
        return parts;
    }

private:
    bool peekIs(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }
    bool peekDigit() const { return m_at < m_text.size() && isDigit(m_text[m_at]); }
    bool peekMark() const { return peekIs(m_separator) || peekIs('.') || peekIs(','); }

    // Appends a significant digit; returns false for a leading zero, which is not one.
    static bool addDigit(std::string& digits, char c) {
        if (digits.empty() && c == '0') {
            return false;
        }
        if (digits.size() < KeptDigits) {
            digits.push_back(c);
        } else if (c != '0') {
            digits.back() = digits.back() == '0' ? '1' : digits.back();
        }
        return true;
    }

    std::string_view m_text;
    char m_separator;
    std::size_t m_at = 0;
};

double toDouble(const DecimalParts& parts) {
    const double zero = parts.negative ? -0.0 : 0.0;
    if (parts.digits.empty()) {
        return zero;
    }
    // Below 10^-330 even the smallest subnormal is out of reach, above 10^310 every double.
    if (parts.exponent < -330) {
        return zero;
    }
    if (parts.exponent > 310) {
        throw EOverflow();
    }
    const std::int64_t shift = parts.exponent - static_cast<std::int64_t>(parts.digits.size());
    const std::string text =
        (parts.negative ? "-" : "") + parts.digits + "e" + std::to_string(shift);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (parts.exponent > 0) {
            throw EOverflow();
        }
        return zero;
    }
    return value;
}

// The text as a message names it: a NUL byte, which would end the message where it is shown, is
// written \0.
std::string shownInMessage(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        shown += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    }
    return shown;
}

} // namespace

std::string formatInteger(std::int32_t value) {
    return std::to_string(value);
}

std::string formatFlag(bool value) {
    return value ? "1" : "0";
}

std::string formatReal(double value, char decimalSeparator) {
    if (!std::isfinite(value)) {
        throw EInvalidOp();
    }
    if (value == 0.0) {
        return "0";
    }
    // d.dddddddddddddde±x: the 15 significant digits after rounding, and the decimal exponent.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific, RealDigits - 1)
                         .ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits = std::string(1, scientific[0]) + std::string(scientific.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), end, exponent);
    // The largest doubles round up past the largest double; their text would read back as an
    // overflow, so they are written with the digits that still read back.
    if (exponent == 308 && digits > "179769313486231") {
        digits = "179769313486231";
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }

    std::string text = value < 0 ? "-" : "";
    if (exponent >= RealDigits || exponent < -4) {
        text += digits[0];
        if (digits.size() > 1) {
            text += decimalSeparator;
            text += digits.substr(1);
        }
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent < 0) {
        text += '0';
        text += decimalSeparator;
        text += std::string(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            text += digits + std::string(integerDigits - digits.size(), '0');
        } else {
            text += digits.substr(0, integerDigits);
            text += decimalSeparator;
            text += digits.substr(integerDigits);
        }
    }
    return text;
}

std::optional<std::int32_t> parseInteger(std::string_view text) {
    std::string_view rest = text;
    bool hex = false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        rest.remove_prefix(2);
        hex = true;
    } else {
        rest.remove_prefix(skipBlanks(text, 0));
        if (!rest.empty() && rest.front() == '$') {
            rest.remove_prefix(1);
            hex = true;
        }
    }
    return hex ? parseHex(rest) : parseDecimal(rest);
}

std::int32_t readInteger(std::string_view text, std::int32_t fallback) {
    return parseInteger(text).value_or(fallback);
}

bool readFlag(std::string_view text, bool fallback) {
    return readInteger(text, fallback ? 1 : 0) != 0;
}

double parseReal(std::string_view text, char decimalSeparator) {
    const auto parts = RealScanner(text, decimalSeparator).scan();
    if (!parts) {
        throw EConvertError("'" + shownInMessage(text) + "' is not a valid floating point value");
    }
    return toDouble(*parts);
}

} // namespace horavell
