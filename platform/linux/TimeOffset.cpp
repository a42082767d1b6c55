#include "platform/linux/TimeOffset.h"

#include "core/DateTime.h"

namespace horavell {

std::optional<std::int64_t> unixMicroseconds(const SystemTime& utc) {
    if (!isValidRecord(utc, 1, 9999)) {
        return std::nullopt;
    }
    return msSinceUnixEpoch(utc) * 1000;
}

std::optional<std::int64_t> offsetMicroseconds(const SystemTime& reading,
                                               const SystemTime& requested) {
    const auto from = unixMicroseconds(reading);
    const auto to = unixMicroseconds(requested);
    if (!from || !to) {
        return std::nullopt;
    }
    return *to - *from;
}

} // namespace horavell
