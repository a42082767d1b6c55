#include "core/LocalNow.h"

namespace horavell {

DateTime LocalNow(ClockPort& clock) {
    return systemTimeToDateTime(clock.GetLocalTime());
}

} // namespace horavell
