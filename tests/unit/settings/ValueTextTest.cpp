#include "settings/ValueText.h"

#include "core/Errors.h"
#include "tests/support/NamedCases.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
const std::string Megabyte(1 << 20, '0');

struct RealText {
    double value;
    char separator;
    std::string text;
};

std::ostream& operator<<(std::ostream& out, const RealText& row) {
    return out << std::setprecision(17) << row.value << " as " << test::shownText(row.text)
               << " with '" << row.separator << "'";
}

class FormatRealTest : public testing::TestWithParam<RealText> {};

TEST_P(FormatRealTest, WritesTheGeneralNumberForm) {
    EXPECT_EQ(formatReal(GetParam().value, GetParam().separator), GetParam().text);
}

// 5 March 2024 08:05:07.250 as a local date-time value.
const double PostTime = 45356.0 + (8 * 3600 + 5 * 60 + 7.25) / 86400.0;

INSTANTIATE_TEST_SUITE_P(
    Values, FormatRealTest,
    testing::Values(RealText{0.0, '.', "0"}, RealText{-0.0, '.', "0"}, RealText{69, '.', "69"},
                    RealText{-5000, '.', "-5000"}, RealText{12.7, '.', "12.7"},
                    RealText{12.7, ',', "12,7"}, RealText{PostTime, '.', "45356.3368894676"},
                    RealText{0.1 + 0.2, '.', "0.3"}, RealText{1.0 / 3, '.', "0.333333333333333"},
                    RealText{100, '.', "100"}, RealText{1e14, '.', "100000000000000"},
                    RealText{123456789012345, '.', "123456789012345"},
                    // Fixed notation ends at 15 integer digits and at 0.0001, after rounding.
                    RealText{1e15, '.', "1E15"}, RealText{999999999999999.9, '.', "1E15"},
                    RealText{1234567890123456, ',', "1,23456789012346E15"},
                    RealText{0.0001, '.', "0.0001"}, RealText{0.00012345, ',', "0,00012345"},
                    RealText{std::nextafter(0.0001, 0.0), '.', "0.0001"},
                    RealText{1e-5, '.', "1E-5"}, RealText{-1.5e-7, '.', "-1.5E-7"},
                    RealText{1.5e20, '.', "1.5E20"}, RealText{1e100, '.', "1E100"},
                    RealText{std::numeric_limits<double>::denorm_min(), '.',
                             "4.94065645841247E-324"},
                    // Rounding the largest double up would give a text that reads as overflow.
                    RealText{std::numeric_limits<double>::max(), '.', "1.79769313486231E308"},
                    RealText{-std::numeric_limits<double>::max(), '.', "-1.79769313486231E308"}));

TEST(FormatRealTest, RefusesValuesThatAreNotNumbers) {
    EXPECT_THROW(formatReal(std::numeric_limits<double>::infinity(), '.'), EInvalidOp);
    EXPECT_THROW(formatReal(std::numeric_limits<double>::quiet_NaN(), '.'), EInvalidOp);
}

class ParseRealTest : public testing::TestWithParam<RealText> {};

TEST_P(ParseRealTest, ReadsTheValue) {
    const double value = parseReal(GetParam().text, GetParam().separator);
    EXPECT_EQ(value, GetParam().value) << GetParam().text;
    EXPECT_EQ(std::signbit(value), std::signbit(GetParam().value)) << GetParam().text;
}

// 1 + 2^-53 lies exactly halfway between 1 and the next double: it reads as 1, and anything
// beyond it, however far down, reads as the next double.
const std::string HalfwayAfterOne = "1.00000000000000011102230246251565404236316680908203125";

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRealTest,
    testing::Values(
        RealText{69, '.', "69"}, RealText{12.7, '.', "12.7"}, RealText{12.7, ',', "12,7"},
        RealText{-5000, '.', "-5000"}, RealText{45356.3368894676, '.', "45356.3368894676"},
        // Whichever of the two marks the file was written with, it stays readable.
        RealText{45356.3368894676, ',', "45356.3368894676"}, RealText{12.7, '.', "12,7"},
        RealText{12.7, ';', "12;7"}, RealText{1.5, ';', "1.5"}, RealText{12.7, '.', "  12.7  "},
        RealText{1, '.', "+1"}, RealText{-0.5, '.', "-.5"}, RealText{5, '.', "5."},
        RealText{0, '.', "."}, RealText{-0.0, '.', "-0"}, RealText{45.1, '.', "0045.10"},
        RealText{1e-5, '.', "1E-5"}, RealText{1e5, '.', "1e5"}, RealText{1.5e20, '.', "1.5E+20"},
        RealText{0.25, '.', ".25e-0"}, RealText{1e-5, '.', "1E-00005"},
        RealText{std::numeric_limits<double>::max(), '.', "1.7976931348623157e308"},
        RealText{std::numeric_limits<double>::denorm_min(), '.', "4.94065645841247E-324"},
        RealText{0, '.', "1e-400"}, RealText{-0.0, '.', "-1e-400"},
        RealText{0, '.', "1e-99999999999999999999"}, RealText{1, '.', HalfwayAfterOne},
        RealText{1 + 0x1p-52, '.', HalfwayAfterOne + "1"},
        RealText{1 + 0x1p-52, '.', HalfwayAfterOne + Megabyte + "1"},
        // A megabyte of digits whose exponent brings the value back to a plain one.
        RealText{0.1, '.', "0." + Megabyte + "1e1048576"},
        RealText{1, '.', "1" + Megabyte + "E-1048576"}));

// Each of these texts raises the conversion error that names it.
class InvalidRealTest : public testing::TestWithParam<std::string> {};

TEST_P(InvalidRealTest, RaisesTheConversionError) {
    const std::string& text = GetParam();
    try {
        parseReal(text, '.');
        FAIL() << "read '" << text << "'";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.what(), "'" + text + "' is not a valid floating point value");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, InvalidRealTest,
                         testing::Values("", " ", "abc", "1,234.5", "1.2.3", "1..", "1.,5", "+",
                                         "-", "+-1", "- 1", "1 2", "1e", "1e+", "E5", "e", "1e5.5",
                                         "0x10", "$10", "1 000", "12abc", "\t1", "1\t", "inf",
                                         "nan", "1e 5", "\xEF\xBC\x91\xEF\xBC\x92",
                                         "1\xC2\xA0"
                                         "5",
                                         "\xFF\xFE", "1" + Megabyte + "x"));

// The message goes to the error box as a C string: a NUL byte would end it there.
TEST(ParseRealTest, NamesATextWithANulByteInFullWithTheNulShown) {
    for (const auto& [text, shown] : {std::pair{std::string("1.\0 5", 5), std::string("1.\\0 5")},
                                      std::pair{std::string("\0\0", 2), std::string("\\0\\0")}}) {
        try {
            parseReal(text, '.');
            FAIL() << "read " << shown;
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + shown + "' is not a valid floating point value");
        }
    }
}

TEST(ParseRealTest, RaisesOverflowForValuesTooLargeForADouble) {
    for (const std::string& text :
         std::vector<std::string>{"1e400", "-1.8e308", "1.79769313486232E308",
                                  "1" + std::string(400, '0'), "1" + Megabyte, "1e999999999999"}) {
        try {
            parseReal(text, '.');
            FAIL() << text;
        } catch (const EOverflow& error) {
            EXPECT_STREQ(error.what(), "Floating point overflow");
        }
    }
}

// Every finite double written and read back lies within the rounding to 15 digits, and writing
// that again gives the same text.
TEST(ParseRealTest, ReadsBackWhatWasWritten) {
    std::mt19937_64 bits(20240305);
    for (int i = 0; i < 20000; ++i) {
        double value = 0;
        const std::uint64_t pattern = bits();
        std::memcpy(&value, &pattern, sizeof value);
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = formatReal(value, ',');
        const double reread = parseReal(text, ',');
        EXPECT_EQ(formatReal(reread, ','), text);
        if (std::fabs(value) >= std::numeric_limits<double>::min()) {
            EXPECT_LE(std::fabs(reread - value), std::fabs(value) * 5.1e-15) << text;
        }
    }
}

struct IntegerText {
    std::string text;
    std::optional<std::int32_t> value; // nothing: not an integer text
};

std::ostream& operator<<(std::ostream& out, const IntegerText& row) {
    out << test::shownText(row.text) << " -> ";
    return row.value ? out << *row.value : out << "nothing";
}

class ParseIntegerTest : public testing::TestWithParam<IntegerText> {};

TEST_P(ParseIntegerTest, ReadsTheValueOrNothing) {
    EXPECT_EQ(parseInteger(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIntegerTest,
    testing::Values(
        IntegerText{"0", 0}, IntegerText{"69", 69}, IntegerText{"-5000", -5000},
        IntegerText{"+7", 7}, IntegerText{"-0", 0}, IntegerText{"007", 7}, IntegerText{"  12", 12},
        IntegerText{"12 ", {}}, IntegerText{"", {}}, IntegerText{" ", {}}, IntegerText{"+", {}},
        IntegerText{"-", {}}, IntegerText{"- 1", {}}, IntegerText{"1.0", {}},
        IntegerText{"12abc", {}}, IntegerText{"yes", {}}, IntegerText{"true", {}},
        IntegerText{"\t1", {}}, IntegerText{"-2147483648", Int32Min},
        IntegerText{"2147483647", Int32Max}, IntegerText{"2147483648", {}},
        IntegerText{"-2147483649", {}}, IntegerText{"99999999999999999999", {}},
        IntegerText{Megabyte + "1", 1}, IntegerText{std::string(1 << 20, '1'), {}},
        // Hexadecimal, "0x" counting as "$" only where the text is longer than two characters.
        IntegerText{"0x1F", 31}, IntegerText{"0X1f", 31}, IntegerText{"$1f", 31},
        IntegerText{" $1F", 31}, IntegerText{"0x", {}}, IntegerText{"0x0", 0}, IntegerText{"$", {}},
        IntegerText{" 0x1F", {}}, IntegerText{"$ 1", {}}, IntegerText{"$-1", {}},
        IntegerText{"-$1", {}}, IntegerText{"0x-1", {}}, IntegerText{"$1g", {}},
        IntegerText{"$FFFFFFFF", -1}, IntegerText{"$80000000", Int32Min},
        IntegerText{"$7FFFFFFF", Int32Max}, IntegerText{"$000000000001", 1},
        IntegerText{"$100000000", {}}, IntegerText{"\xEF\xBC\x91", {}},
        IntegerText{std::string("1\0", 2), {}}, IntegerText{"\xFF", {}}));

TEST(ReadFlagTest, ReadsNonZeroAsTrueAndInvalidAsTheDefault) {
    struct Case {
        std::string text;
        bool fallback;
        bool value;
    };
    for (const Case& c :
         {Case{"1", false, true}, Case{"0", true, false}, Case{"2", false, true},
          Case{"-1", false, true}, Case{"$0", true, false}, Case{"yes", true, true},
          Case{"yes", false, false}, Case{"true", false, false}, Case{"", true, true}}) {
        EXPECT_EQ(readFlag(c.text, c.fallback), c.value) << c.text;
    }
    EXPECT_EQ(readInteger("12abc", 1), 1);
    EXPECT_EQ(readInteger("0", 1), 0);
}

TEST(FormatIntegerTest, WritesPlainDecimalAndFlagsAsDigits) {
    EXPECT_EQ(formatInteger(0), "0");
    EXPECT_EQ(formatInteger(31), "31");
    EXPECT_EQ(formatInteger(-5000), "-5000");
    EXPECT_EQ(formatInteger(Int32Min), "-2147483648");
    EXPECT_EQ(formatInteger(Int32Max), "2147483647");
    EXPECT_EQ(formatFlag(true), "1");
    EXPECT_EQ(formatFlag(false), "0");
}

} // namespace
} // namespace horavell
