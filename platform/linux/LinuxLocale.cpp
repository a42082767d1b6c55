#include "platform/linux/LinuxLocale.h"

#include <cctype>
#include <langinfo.h>
#include <optional>
#include <string_view>
#include <vector>

namespace horavell {

namespace {
// One piece of a strftime format: a conversion such as "%-I" (its letter, with the flag that
// came before it) or a run of literal text.
struct Piece {
    char conversion = 0; // 0 for literal text
    char flag = 0;
    std::string text;
};

std::vector<Piece> pieces(const std::string& format) {
    std::vector<Piece> result;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%' || i + 1 == format.size()) {
            if (result.empty() || result.back().conversion != 0) {
                result.push_back({});
            }
            result.back().text += format[i++];
            continue;
        }
        Piece piece;
        ++i;
        while (i < format.size() &&
               std::string_view("_-0^#").find(format[i]) != std::string::npos) {
            piece.flag = format[i++];
        }
        while (i < format.size() && (std::isdigit(static_cast<unsigned char>(format[i])) ||
                                     format[i] == 'E' || format[i] == 'O')) {
            ++i; // field widths and the alternative-numeral modifiers change nothing here
        }
        if (i < format.size()) {
            piece.conversion = format[i++];
        }
        if (piece.conversion == '%') {
            piece = {0, 0, "%"};
        }
        result.push_back(piece);
    }
    return result;
}

// What the composite conversions %T, %R and %r stand for; empty for any other.
std::string standsFor(char conversion, const std::string& amPmFormat) {
    switch (conversion) {
    case 'T':
        return "%H:%M:%S";
    case 'R':
        return "%H:%M";
    case 'r':
        // A locale whose AM/PM format names %r again would loop; it gets the POSIX form.
        if (amPmFormat.empty() || amPmFormat.find("%r") != std::string::npos) {
            return "%I:%M:%S %p";
        }
        return amPmFormat;
    default:
        return {};
    }
}

// The format with %T, %R and %r written out ("%%" stays as it is).
std::string expanded(const std::string& format, const std::string& amPmFormat) {
    std::string result;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const std::string composite = standsFor(format[i + 1], amPmFormat);
            if (!composite.empty()) {
                result += expanded(composite, {});
                ++i;
                continue;
            }
            result += format[i++];
        }
        result += format[i];
    }
    return result;
}

bool isHour(char conversion) {
    return conversion == 'H' || conversion == 'k' || conversion == 'I' || conversion == 'l';
}

std::string orDefault(const std::string& text, const char* fallback) {
    return text.empty() ? fallback : text;
}
} // namespace

LocaleSettings localeSettingsFrom(const LocaleTexts& texts) {
    LocaleSettings settings;
    settings.decimalSeparator = texts.radix.size() == 1 ? texts.radix[0] : '.';
    settings.amDesignator = orDefault(texts.am, "am");
    settings.pmDesignator = orDefault(texts.pm, "pm");

    const std::vector<Piece> format = pieces(expanded(texts.timeFormat, texts.timeFormatAmPm));
    std::size_t hour = 0;
    while (hour < format.size() && !isHour(format[hour].conversion)) {
        ++hour;
    }
    if (hour == format.size()) {
        return settings;
    }
    const Piece& h = format[hour];
    settings.twelveHourClock = h.conversion == 'I' || h.conversion == 'l';
    const bool paddedByDefault = h.conversion == 'H' || h.conversion == 'I';
    settings.leadingZeroHours =
        h.flag == '0' || (paddedByDefault && h.flag != '-' && h.flag != '_');

    // hour, text, minutes, the same text, seconds
    const auto literalAt = [&](std::size_t i) -> std::optional<std::string> {
        if (i < format.size() && format[i].conversion == 0) {
            return format[i].text;
        }
        return std::nullopt;
    };
    const auto conversionAt = [&](std::size_t i) {
        return i < format.size() ? format[i].conversion : '\0';
    };
    const auto first = literalAt(hour + 1);
    const auto second = literalAt(hour + 3);
    if (first && second && *first == *second && conversionAt(hour + 2) == 'M' &&
        conversionAt(hour + 4) == 'S') {
        settings.timeSeparator = *first;
    }
    return settings;
}

LocaleSettings LinuxLocale::read() {
    return localeSettingsFrom({nl_langinfo(RADIXCHAR), nl_langinfo(T_FMT), nl_langinfo(T_FMT_AMPM),
                               nl_langinfo(AM_STR), nl_langinfo(PM_STR)});
}

} // namespace horavell
