#pragma once

#include <cstdint>

namespace horavell {

// The platform's calendar record, field for field the Windows SYSTEMTIME: eight unsigned 16-bit
// fields. Whether it holds UTC or local time is said by whoever hands it over.
struct SystemTime {
    std::uint16_t wYear = 0;         // [1601, 30827] as the platforms take it
    std::uint16_t wMonth = 0;        // [1, 12]
    std::uint16_t wDayOfWeek = 0;    // [0, 6], 0 is Sunday; ignored when the clock is set
    std::uint16_t wDay = 0;          // [1, 31]
    std::uint16_t wHour = 0;         // [0, 23]
    std::uint16_t wMinute = 0;       // [0, 59]
    std::uint16_t wSecond = 0;       // [0, 59]
    std::uint16_t wMilliseconds = 0; // [0, 999]

    friend bool operator==(const SystemTime&, const SystemTime&) = default;
};
static_assert(sizeof(SystemTime) == 16, "the record has the layout of the Windows SYSTEMTIME");

} // namespace horavell
