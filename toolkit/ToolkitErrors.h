#pragma once

#include "core/Errors.h"

namespace horavell {

// A window or control asked to do what its state does not allow (focus a hidden control, show
// a visible form modally, a scroll bar range upside down).
class EInvalidOperation : public Error {
public:
    using Error::Error;
};

} // namespace horavell
