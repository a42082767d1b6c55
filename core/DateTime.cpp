#include "core/DateTime.h"

#include "core/CheckedFloat.h"
#include "core/Errors.h"

#include <cmath>

namespace horavell {

namespace {
constexpr std::int64_t msPerHour = 3'600'000;
constexpr std::int64_t msPerMinute = 60'000;
constexpr std::int64_t msPerSecond = 1'000;

} // namespace

DateTime systemTimeToDateTime(const SystemTime& time) {
    if (!isValidRecord(time, 1, 9999)) {
        throw EInvalidOp();
    }
    const std::int64_t day = daysFromCivil(time.wYear, time.wMonth, time.wDay) - serialEpochDays;
    const std::int64_t msOfDay = time.wHour * msPerHour + time.wMinute * msPerMinute +
                                 time.wSecond * msPerSecond + time.wMilliseconds;
    const double timeOfDay = static_cast<double>(msOfDay) / static_cast<double>(msPerDay);
    // Before day 0 the time of day counts away from zero, so that the integer part stays the day.
    const auto wholeDay = static_cast<double>(day);
    return day >= 0 ? wholeDay + timeOfDay : wholeDay - timeOfDay;
}

SystemTime dateTimeToSystemTime(DateTime value) {
    // The bounds are the whole days just outside the range; a value between the first day and
    // the day before it still truncates to the first day. NaN fails both comparisons.
    constexpr auto below = static_cast<double>(firstSerialDay - 1);
    constexpr auto above = static_cast<double>(lastSerialDay + 1);
    if (!(value > below && value < above)) {
        throw EInvalidOp();
    }
    std::int64_t day = static_cast<std::int64_t>(value);      // truncates towards zero: the day
    const double fraction = value - static_cast<double>(day); // exact: (-1, 1)
    const double magnitude = fraction < 0 ? -fraction : fraction;
    // The 32-bit x86 build computes on the x87 unit, which keeps the product in extended
    // precision and would round a different value than the 64-bit build; the store through a
    // volatile rounds it to double on both, so that the same value gives the same millisecond.
    const volatile double msExact = magnitude * static_cast<double>(msPerDay);
    auto msOfDay = static_cast<std::int64_t>(roundHalfEven(msExact)); // [0, msPerDay]
    if (msOfDay == msPerDay) {
        // Rounded up to midnight: the time of day is the start of the next calendar day, which
        // for a negative serial is also the day with the next higher number.
        msOfDay = 0;
        ++day;
    }
    if (day > lastSerialDay) {
        throw EInvalidOp();
    }
    return systemTimeFromDays(day + serialEpochDays, msOfDay);
}

SystemTime systemTimeFromDays(std::int64_t days, std::int64_t msOfDay) {
    const CivilDate date = civilFromDays(days);
    SystemTime time;
    time.wYear = static_cast<std::uint16_t>(date.year);
    time.wMonth = static_cast<std::uint16_t>(date.month);
    time.wDayOfWeek = static_cast<std::uint16_t>(weekdayFromDays(days));
    time.wDay = static_cast<std::uint16_t>(date.day);
    time.wHour = static_cast<std::uint16_t>(msOfDay / msPerHour);
    time.wMinute = static_cast<std::uint16_t>(msOfDay % msPerHour / msPerMinute);
    time.wSecond = static_cast<std::uint16_t>(msOfDay % msPerMinute / msPerSecond);
    time.wMilliseconds = static_cast<std::uint16_t>(msOfDay % msPerSecond);
    return time;
}

DateTime addDays(DateTime value, double days) {
    requireFinite(value);
    requireFinite(days);
    // The day and the time of day of the serial, as a count that runs on through day 0.
    const double wholeDays = std::trunc(value);
    const double continuous = wholeDays + std::fabs(value - wholeDays);
    const double sum = continuous + days;
    if (!(sum >= static_cast<double>(firstSerialDay) &&
          sum < static_cast<double>(lastSerialDay + 1))) {
        throw EInvalidOp();
    }
    const double day = std::floor(sum);
    const double timeOfDay = sum - day; // exact, [0, 1)
    return day >= 0 ? sum : day - timeOfDay;
}

} // namespace horavell
