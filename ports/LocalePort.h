#pragma once

#include <string>

namespace horavell {

// The regional settings of the user's default locale that the program shows numbers and the
// time in. The program takes them at start and again whenever the desktop announces a change.
struct LocaleSettings {
    char decimalSeparator = '.';  // the locale's mark when it is one character, else '.'
    bool leadingZeroHours = true; // hours below 10 shown with two digits
    bool twelveHourClock = false; // hours 0..23 shown as 12, 1..11 with the designators
    std::string timeSeparator = ":";
    std::string amDesignator = "am";
    std::string pmDesignator = "pm";

    friend bool operator==(const LocaleSettings&, const LocaleSettings&) = default;
};

class LocalePort {
public:
    virtual ~LocalePort() = default;

    // The settings as the system gives them now. A separator or designator that the system does
    // not give takes the default above.
    virtual LocaleSettings read() = 0;
};

} // namespace horavell
