#include "core/TimeText.h"

namespace horavell {

namespace {
std::string twoDigits(unsigned value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}
} // namespace

namespace {

// The time in the locale's long format, the seconds with their tenth when asked.
std::string timeText(const SystemTime& time, const LocaleSettings& locale, bool tenths) {
    unsigned hour = time.wHour;
    if (locale.twelveHourClock) {
        // Midnight and noon are 12, not 0.
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    std::string text = locale.leadingZeroHours || hour >= 10
                           ? twoDigits(hour)
                           : std::string(1, static_cast<char>('0' + hour));
    text += locale.timeSeparator + twoDigits(time.wMinute) + locale.timeSeparator +
            twoDigits(time.wSecond);
    if (tenths) {
        text += locale.decimalSeparator;
        text += static_cast<char>('0' + time.wMilliseconds / 100 % 10);
    }
    if (locale.twelveHourClock) {
        text += ' ';
        text += time.wHour < 12 ? locale.amDesignator : locale.pmDesignator;
    }
    return text;
}

} // namespace

std::string LongTimeText(const SystemTime& time, const LocaleSettings& locale) {
    return timeText(time, locale, false);
}

std::string LongTimeTextInTenths(const SystemTime& time, const LocaleSettings& locale) {
    return timeText(time, locale, true);
}

std::string isoDateText(const SystemTime& time) {
    return std::to_string(time.wYear) + "-" + twoDigits(time.wMonth) + "-" + twoDigits(time.wDay);
}

} // namespace horavell
