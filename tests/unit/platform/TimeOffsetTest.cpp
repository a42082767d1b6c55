#include "platform/linux/TimeOffset.h"

#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

namespace horavell {
namespace {

using test::makeTime;

TEST(TimeOffset, CountsMicrosecondsFrom1970AcrossTheCalendar) {
    struct Case {
        SystemTime time;
        std::int64_t microseconds;
    };
    const Case cases[] = {
        {makeTime(1970, 1, 1), 0},
        {makeTime(1969, 12, 31, 23, 59, 59, 500), -500'000},
        {makeTime(2024, 3, 5, 8, 5, 7, 250), 1'709'625'907'250'000},
        {makeTime(2000, 2, 29, 0, 0, 0, 1), 951'782'400'001'000},
        {makeTime(1601, 1, 1), -11'644'473'600'000'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unixMicroseconds(c.time), c.microseconds) << c.time.wYear;
    }
}

TEST(TimeOffset, MovesAcrossMidnightMonthAndYearEnds) {
    struct Case {
        SystemTime reading;
        SystemTime requested;
        std::int64_t microseconds;
    };
    const Case cases[] = {
        {makeTime(2023, 12, 31, 23, 59, 59), makeTime(2024, 1, 1, 0, 0, 4), 5'000'000},
        {makeTime(2024, 3, 1, 0, 0, 1), makeTime(2024, 2, 29, 23, 59, 56), -5'000'000},
        {makeTime(2024, 6, 1, 10), makeTime(2024, 6, 1, 10, 0, 0, 13), 13'000},
        {makeTime(2024, 6, 1, 10), makeTime(2024, 6, 1, 10), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offsetMicroseconds(c.reading, c.requested), c.microseconds);
    }
}

TEST(TimeOffset, RejectsFieldsOutsideTheirRange) {
    const SystemTime valid = makeTime(2023, 2, 28, 12);
    for (const SystemTime& invalid :
         {makeTime(2023, 13, 1), makeTime(2023, 0, 1), makeTime(2023, 2, 29), makeTime(2024, 4, 31),
          makeTime(2023, 1, 0), makeTime(2023, 1, 1, 24), makeTime(2023, 1, 1, 0, 60),
          makeTime(2023, 1, 1, 0, 0, 60), makeTime(2023, 1, 1, 0, 0, 0, 1000), makeTime(0, 1, 1)}) {
        EXPECT_EQ(unixMicroseconds(invalid), std::nullopt) << invalid.wMonth << "/" << invalid.wDay;
        EXPECT_EQ(offsetMicroseconds(valid, invalid), std::nullopt);
        EXPECT_EQ(offsetMicroseconds(invalid, valid), std::nullopt);
    }
}

} // namespace
} // namespace horavell
