#pragma once

#include <cstdint>

namespace horavell {

// Floating-point steps that never hand on an infinity or a NaN. An argument that is not finite is
// an invalid operation; a result that would be infinite is an overflow. The rate conversions are
// built on these; the calendar (core/DateTime.h) and the number texts (settings/ValueText.h) raise
// the same errors for values outside their own ranges.

// EInvalidOp when `x` is a NaN or an infinity; `x` otherwise.
double requireFinite(double x);

double checkedAdd(double a, double b);      // EOverflow when the sum is infinite
double checkedSubtract(double a, double b); // EOverflow when the difference is infinite
double checkedMultiply(double a, double b); // EOverflow when the product is infinite
// EZeroDivide for a zero divisor, EInvalidOp when the dividend is zero as well (0/0); EOverflow
// when the quotient is infinite.
double checkedDivide(double dividend, double divisor);

// `x` rounded to the nearest integer, an exact half to the even neighbour (2.5 gives 2, 3.5
// gives 4, -2.5 gives -2). Values of 2^52 and more in magnitude are whole already and come back
// as they are; so do NaN and the infinities.
constexpr double roundHalfEven(double x) {
    constexpr double allWhole = 4503599627370496.0; // 2^52: every double from here on is whole
    const double magnitude = x < 0 ? -x : x;
    if (!(magnitude < allWhole)) {
        return x;
    }
    const auto whole = static_cast<std::int64_t>(magnitude);       // [0, 2^52)
    const double rest = magnitude - static_cast<double>(whole);    // exact, [0, 1)
    const bool up = rest > 0.5 || (rest == 0.5 && whole % 2 != 0); // ties go to the even side
    const double rounded = static_cast<double>(whole + (up ? 1 : 0));
    return x < 0 ? -rounded : rounded;
}

// `x` rounded half to even as a 32-bit signed integer; EInvalidOp when `x` is not finite or the
// rounded value does not fit.
std::int32_t roundToInt32(double x);

} // namespace horavell
