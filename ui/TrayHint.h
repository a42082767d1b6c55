#pragma once

#include "ports/ClockPort.h"
#include "ports/LocalePort.h"
#include "ports/SystemTime.h"

#include <optional>
#include <string>

namespace horavell {

// How the run's last posting went, for the tray icon's tip.
struct LastPosting {
    bool made = false;
    double movedMs = 0.0;                      // when made
    SystemTime localTime;                      // local time of the answer, when made
    ClockTrouble trouble = ClockTrouble::None; // why not, when not made
};

// The tray icon's tip: the rate in force (ms per 20-minute interval) and, once a posting has
// been answered in this run, what it moved (to the millisecond) or why it failed, so that a
// glance at the icon tells whether the corrections land. Within 63 characters, the longest tip
// that every notification area shows whole, for every rate of the slider and every posting
// short of a catch-up of days:
//     Horavell: +13.89 ms per 20 min
//     Last: +14 ms at 10:20:03
std::string trayHint(double appliedTweak, const std::optional<LastPosting>& last,
                     const LocaleSettings& locale);

} // namespace horavell
