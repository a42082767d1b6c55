#include "core/CheckedFloat.h"

#include "core/Errors.h"

#include <cmath>
#include <limits>

namespace horavell {

namespace {
// Both arguments have been checked to be finite, so an infinite result can only be an overflow
// and a NaN cannot arise from the four basic operations (0/0 is caught before dividing).
double finiteResult(double result) {
    if (std::isinf(result)) {
        throw EOverflow();
    }
    return result;
}
} // namespace

double requireFinite(double x) {
    if (!std::isfinite(x)) {
        throw EInvalidOp();
    }
    return x;
}

double checkedAdd(double a, double b) {
    return finiteResult(requireFinite(a) + requireFinite(b));
}

double checkedSubtract(double a, double b) {
    return finiteResult(requireFinite(a) - requireFinite(b));
}

double checkedMultiply(double a, double b) {
    return finiteResult(requireFinite(a) * requireFinite(b));
}

double checkedDivide(double dividend, double divisor) {
    requireFinite(dividend);
    requireFinite(divisor);
    if (divisor == 0.0) {
        if (dividend == 0.0) {
            throw EInvalidOp();
        }
        throw EZeroDivide();
    }
    return finiteResult(dividend / divisor);
}

std::int32_t roundToInt32(double x) {
    const double rounded = roundHalfEven(requireFinite(x));
    constexpr auto lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr auto highest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (rounded < lowest || rounded > highest) {
        throw EInvalidOp();
    }
    return static_cast<std::int32_t>(rounded);
}

} // namespace horavell
