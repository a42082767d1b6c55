#include "platform/win32/ClockCorrection.h"

#include "core/DateTime.h"

namespace horavell {

namespace {

// The day count (days since 1 January 1970) of day 0 of a FILETIME.
constexpr std::int64_t fileTimeEpochDays = daysFromCivil(1601, 1, 1);
constexpr std::int64_t lastFileTimeDays = daysFromCivil(30827, 12, 31);

bool isValid(const SystemTime& t) {
    return t.wYear >= 1601 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= lastDayOfMonth(t.wYear, t.wMonth) && t.wHour <= 23 && t.wMinute <= 59 &&
           t.wSecond <= 59 && t.wMilliseconds <= 999;
}

} // namespace

std::optional<SystemTime> systemTimeFromFileTime(FileTime time) {
    const FileTime ms = time / fileTimeUnitsPerMs;
    const auto days = static_cast<std::int64_t>(ms / msPerDay);
    if (days > lastFileTimeDays - fileTimeEpochDays)
        return std::nullopt;
    const auto msOfDay = static_cast<std::uint32_t>(ms % msPerDay); // [0, 86'399'999]
    const CivilDate date = civilFromDays(days + fileTimeEpochDays);
    SystemTime result;
    result.wYear = static_cast<std::uint16_t>(date.year);
    result.wMonth = static_cast<std::uint16_t>(date.month);
    result.wDayOfWeek = static_cast<std::uint16_t>(weekdayFromDays(days + fileTimeEpochDays));
    result.wDay = static_cast<std::uint16_t>(date.day);
    result.wHour = static_cast<std::uint16_t>(msOfDay / 3'600'000);
    result.wMinute = static_cast<std::uint16_t>(msOfDay / 60'000 % 60);
    result.wSecond = static_cast<std::uint16_t>(msOfDay / 1000 % 60);
    result.wMilliseconds = static_cast<std::uint16_t>(msOfDay % 1000);
    return result;
}

std::optional<FileTime> fileTimeFromSystemTime(const SystemTime& t) {
    if (!isValid(t))
        return std::nullopt;
    const std::int64_t days = daysFromCivil(t.wYear, t.wMonth, t.wDay) - fileTimeEpochDays;
    const std::int64_t ms =
        ((days * 24 + t.wHour) * 60 + t.wMinute) * 60'000 + t.wSecond * 1000 + t.wMilliseconds;
    return static_cast<FileTime>(ms) * fileTimeUnitsPerMs;
}

std::optional<SystemTime> RelativeClockSetting::target(const SystemTime& requested, FileTime now) {
    if (!m_lastReading) {
        m_pending = 0;
        return requested;
    }
    const auto from = fileTimeFromSystemTime(*m_lastReading);
    const auto to = fileTimeFromSystemTime(requested);
    if (!from || !to)
        return std::nullopt;
    // Both records are whole milliseconds of the record's range, so the difference and the sum
    // stay far inside 64 bits.
    const auto exact = static_cast<std::int64_t>(now) +
                       (static_cast<std::int64_t>(*to) - static_cast<std::int64_t>(*from)) +
                       m_carried;
    if (exact < 0)
        return std::nullopt;
    const auto half = static_cast<std::int64_t>(fileTimeUnitsPerMs / 2);
    const auto unit = static_cast<std::int64_t>(fileTimeUnitsPerMs);
    const std::int64_t rounded = (exact + half) / unit * unit;
    const auto time = systemTimeFromFileTime(static_cast<FileTime>(rounded));
    if (time)
        m_pending = exact - rounded;
    return time;
}

} // namespace horavell
