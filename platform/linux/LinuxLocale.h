#pragma once

#include "ports/LocalePort.h"

#include <string>

namespace horavell {

// What the C library's locale data gives for numbers and the time of day (nl_langinfo).
struct LocaleTexts {
    std::string radix;          // RADIXCHAR
    std::string timeFormat;     // T_FMT, in strftime's notation: "%H:%M:%S", "%r", "%k.%M.%S"
    std::string timeFormatAmPm; // T_FMT_AMPM, what "%r" stands for: "%I:%M:%S %p"
    std::string am;             // AM_STR
    std::string pm;             // PM_STR
};

// The program's regional settings from those texts.
//   - The decimal separator is the radix when it is one byte, else '.'.
//   - The time format's first hour conversion decides the clock and the leading zero: %H gives
//     24 hours with a zero, %k 24 hours without, %I 12 hours with a zero, %l 12 hours without;
//     the flags "-" and "_" take the zero away and "0" puts it in. "%T", "%R" and "%r" are read
//     as what they stand for.
//   - The separator is the text between the hour and the minutes when the same text also
//     separates the minutes from the seconds ("%H.%M.%S" gives "."); otherwise, as for
//     "%H時%M分%S秒", and when it is empty, ":".
//   - The designators are AM_STR and PM_STR, "am" and "pm" where the locale has none.
//   - A format without an hour conversion gives a 24-hour clock with leading zeros.
LocaleSettings localeSettingsFrom(const LocaleTexts& texts);

// The process locale, as setlocale(LC_ALL, "") made it at start: LC_NUMERIC for the decimal
// separator, LC_TIME for the time format and the designators.
class LinuxLocale : public LocalePort {
public:
    LocaleSettings read() override;
};

} // namespace horavell
