#include "core/Errors.h"

namespace horavell {

EZeroDivide::EZeroDivide() : Error("Floating point division by zero") {}
EInvalidOp::EInvalidOp() : Error("Invalid floating point operation") {}
EOverflow::EOverflow() : Error("Floating point overflow") {}

} // namespace horavell
