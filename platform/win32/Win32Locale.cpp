#include "platform/win32/Win32Locale.h"

#include <windows.h>

namespace horavell {

namespace {

std::string localeInfo(LCTYPE item) {
    char buffer[256] = {};
    // The length counts the terminating zero; 0 is a failure.
    const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, buffer, sizeof buffer);
    return length > 1 ? std::string(buffer, static_cast<std::size_t>(length - 1)) : std::string();
}

std::string orDefault(const std::string& text, const char* fallback) {
    return text.empty() ? fallback : text;
}

} // namespace

LocaleSettings localeSettingsFrom(const LocaleInfoTexts& texts) {
    LocaleSettings settings;
    settings.decimalSeparator = texts.decimal.size() == 1 ? texts.decimal[0] : '.';
    settings.leadingZeroHours = texts.leadingZero != "0";
    settings.twelveHourClock = texts.clock == "0";
    settings.timeSeparator = orDefault(texts.timeSeparator, ":");
    settings.amDesignator = orDefault(texts.am, "am");
    settings.pmDesignator = orDefault(texts.pm, "pm");
    return settings;
}

LocaleSettings Win32Locale::read() {
    return localeSettingsFrom({localeInfo(LOCALE_SDECIMAL), localeInfo(LOCALE_ITLZERO),
                               localeInfo(LOCALE_ITIME), localeInfo(LOCALE_STIME),
                               localeInfo(LOCALE_S1159), localeInfo(LOCALE_S2359)});
}

} // namespace horavell
