#pragma once

#include "ports/SystemTime.h"

#include <ostream>

namespace horavell {

// Lets GoogleTest print a calendar record in failure messages; found by argument-dependent lookup.
inline void PrintTo(const SystemTime& t, std::ostream* os) {
    *os << t.wYear << '-' << t.wMonth << '-' << t.wDay << ' ' << t.wHour << ':' << t.wMinute << ':'
        << t.wSecond << '.' << t.wMilliseconds << " (weekday " << t.wDayOfWeek << ')';
}

} // namespace horavell
