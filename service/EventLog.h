#pragma once

#include "service/ClockRequests.h"

namespace horavell {

// The service's entries in the Application event log, under the source "HoravellClock" that the
// service's install registers (its messages are in HoravellClock.exe itself).
void logServiceEvent(const ServiceEvent& event);

} // namespace horavell
