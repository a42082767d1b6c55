#pragma once

#include "ports/LocalePort.h"

#include <string>

namespace horavell {

// What GetLocaleInfoA gives for the program's regional settings; each is empty where the system
// gave nothing.
struct LocaleInfoTexts {
    std::string decimal;       // LOCALE_SDECIMAL
    std::string leadingZero;   // LOCALE_ITLZERO: "1" when hours have a leading zero
    std::string clock;         // LOCALE_ITIME: "0" for a 12-hour clock, "1" for 24 hours
    std::string timeSeparator; // LOCALE_STIME
    std::string am;            // LOCALE_S1159
    std::string pm;            // LOCALE_S2359
};

// The program's settings from those texts: the decimal separator when it is one character, else
// '.'; the separator ":" and the designators "am" and "pm" where the locale gives none; a
// 24-hour clock with leading zeros unless the locale says otherwise.
LocaleSettings localeSettingsFrom(const LocaleInfoTexts& texts);

// The regional settings of the user's default locale.
class Win32Locale : public LocalePort {
public:
    LocaleSettings read() override;
};

} // namespace horavell
