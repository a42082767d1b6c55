#include "platform/win32/ClockCorrection.h"

#include "core/DateTime.h"

#include <cstdint>
#include <limits>

namespace horavell {

namespace {

// The day count (days since 1 January 1970) of day 0 of a FILETIME.
constexpr std::int64_t fileTimeEpochDays = daysFromCivil(1601, 1, 1);
constexpr std::int64_t lastFileTimeDays = daysFromCivil(30827, 12, 31);

} // namespace

std::optional<SystemTime> systemTimeFromFileTime(FileTime time) {
    const FileTime ms = time / fileTimeUnitsPerMs;
    const auto days = static_cast<std::int64_t>(ms / msPerDay);
    if (days > lastFileTimeDays - fileTimeEpochDays)
        return std::nullopt;
    return systemTimeFromDays(days + fileTimeEpochDays, static_cast<std::int64_t>(ms % msPerDay));
}

std::optional<FileTime> fileTimeFromSystemTime(const SystemTime& t) {
    if (!isValidRecord(t, 1601, 30827))
        return std::nullopt;
    const std::int64_t ms = msSinceUnixEpoch(t) - fileTimeEpochDays * msPerDay;
    return static_cast<FileTime>(ms) * fileTimeUnitsPerMs;
}

std::optional<ClockTarget> clockTarget(const SystemTime& reading, const SystemTime& requested,
                                       FileTime now) {
    const auto from = fileTimeFromSystemTime(reading);
    const auto to = fileTimeFromSystemTime(requested);
    if (!from || !to)
        return std::nullopt;
    // Both records are whole milliseconds of the record's range, so the difference stays far
    // inside 64 bits.
    return movedClockTarget(now, static_cast<std::int64_t>(*to) - static_cast<std::int64_t>(*from));
}

std::optional<ClockTarget> movedClockTarget(FileTime now, std::int64_t moveUnits) {
    const auto start = static_cast<std::int64_t>(now);
    // Moves beyond the record's whole range are no setting; within it the sum stays inside 64
    // bits.
    constexpr std::int64_t range = (lastFileTimeDays - fileTimeEpochDays + 1) * msPerDay *
                                   static_cast<std::int64_t>(fileTimeUnitsPerMs);
    if (moveUnits > range || moveUnits < -range || start > range)
        return std::nullopt;
    const std::int64_t exact = start + moveUnits;
    if (exact < 0)
        return std::nullopt;
    const auto half = static_cast<std::int64_t>(fileTimeUnitsPerMs / 2);
    const auto unit = static_cast<std::int64_t>(fileTimeUnitsPerMs);
    const std::int64_t rounded = (exact + half) / unit * unit;
    const auto time = systemTimeFromFileTime(static_cast<FileTime>(rounded));
    if (!time)
        return std::nullopt;
    return ClockTarget{*time, rounded - start};
}

ClockMoveResult applyClockMove(FileTime now, std::int64_t ms, const ClockSetter& set) {
    constexpr std::uint32_t invalidParameter = 87; // ERROR_INVALID_PARAMETER
    constexpr std::int64_t unit = static_cast<std::int64_t>(fileTimeUnitsPerMs);
    ClockMoveResult result;
    const std::optional<ClockTarget> target =
        ms > std::numeric_limits<std::int64_t>::max() / unit ||
                ms < std::numeric_limits<std::int64_t>::min() / unit
            ? std::nullopt
            : movedClockTarget(now, ms * unit);
    if (!target) {
        result.error = invalidParameter;
        return result;
    }
    if (set(target->time, result.error)) {
        result.moved = true;
        result.movedUnits = target->movedUnits;
        result.error = 0;
    }
    return result;
}

} // namespace horavell
