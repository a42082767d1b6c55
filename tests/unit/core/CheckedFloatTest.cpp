#include "core/CheckedFloat.h"

#include "core/Errors.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace horavell {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

TEST(RoundHalfEven, TiesGoToTheEvenNeighbourOthersToTheNearest) {
    struct Case {
        double x, rounded;
    };
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999999, 2},
        {2.5000001, 3},
        {-0.49999, -0},
        {62.5, 62},
        {187.5, 188},
        {0x1p52 + 1, 0x1p52 + 1},
        {-0x1p60, -0x1p60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfEven(c.x), c.rounded) << c.x;
    }
    static_assert(roundHalfEven(12.7) == 13.0);
}

TEST(RoundToInt32, RejectsWhatDoesNotFit) {
    EXPECT_EQ(roundToInt32(2147483647.4), 2147483647);
    EXPECT_EQ(roundToInt32(-2147483648.5), std::numeric_limits<std::int32_t>::min());
    for (const double x : {2147483647.5, -2147483649.0, 1e300, inf, -inf, nan}) {
        EXPECT_THROW(roundToInt32(x), EInvalidOp) << x;
    }
}

TEST(CheckedArithmetic, RaisesInsteadOfGivingInfinityOrNaN) {
    EXPECT_THROW(checkedDivide(1, 0), EZeroDivide);
    EXPECT_THROW(checkedDivide(-1, -0.0), EZeroDivide);
    EXPECT_THROW(checkedDivide(0, 0), EInvalidOp);
    EXPECT_THROW(checkedDivide(1e300, 1e-300), EOverflow);
    EXPECT_THROW(checkedMultiply(1e200, -1e200), EOverflow);
    EXPECT_THROW(checkedAdd(1.7e308, 1.7e308), EOverflow);
    EXPECT_THROW(checkedSubtract(-1.7e308, 1.7e308), EOverflow);
    EXPECT_THROW(checkedMultiply(inf, 0), EInvalidOp);
    EXPECT_THROW(checkedAdd(nan, 1), EInvalidOp);
    EXPECT_THROW(checkedDivide(1, inf), EInvalidOp);
    EXPECT_EQ(checkedDivide(6, 4), 1.5);
}

TEST(CheckedArithmetic, ErrorsCarryTheTextsTheErrorBoxShows) {
    EXPECT_STREQ(EZeroDivide().what(), "Floating point division by zero");
    EXPECT_STREQ(EInvalidOp().what(), "Invalid floating point operation");
    EXPECT_STREQ(EOverflow().what(), "Floating point overflow");
}

} // namespace
} // namespace horavell
