#include "platform/linux/TimeOffset.h"

#include "core/DateTime.h"

namespace horavell {

namespace {

bool isValid(const SystemTime& t) {
    return t.wYear >= 1 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= lastDayOfMonth(t.wYear, t.wMonth) && t.wHour <= 23 && t.wMinute <= 59 &&
           t.wSecond <= 59 && t.wMilliseconds <= 999;
}

} // namespace

std::optional<std::int64_t> unixMicroseconds(const SystemTime& utc) {
    if (!isValid(utc)) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(utc.wYear, utc.wMonth, utc.wDay);
    const std::int64_t seconds = (days * 24 + utc.wHour) * 3600 + utc.wMinute * 60 + utc.wSecond;
    return (seconds * 1000 + utc.wMilliseconds) * 1000;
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
