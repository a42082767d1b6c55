/*
 * Checks the conversion between calendar records and date-time values, which count days from 30
 * December 1899 and hold the time of day as a fraction. Below day 0 the whole part still names the
 * day and the size of the fraction still runs forward from midnight, so -1.25 is 06:00 on 29
 * December 1899. A walk over the whole calendar tests the day arithmetic and the round trip
 * together, and tables then pin known values, rounding, range limits and adding days. The tests
 * change no shared state, so they can run in any order.
 */
#include "core/DateTime.h"

#include "core/Errors.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SystemTimePrinter.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace horavell {

namespace {

using test::makeTime;

static_assert(daysFromCivil(1970, 1, 1) == 0);
// Day counts here start at 1 January 1970 and may be negative; this one lies in year 0, before the
// first year the record accepts.
static_assert(civilFromDays(-719468) == CivilDate{0, 3, 1});
static_assert(weekdayFromDays(serialEpochDays) == 6); // 30 December 1899 was a Saturday

// Works on a copy, so the argument stays as it was. Weekdays run from 0 for Sunday to 6 for
// Saturday.
SystemTime withWeekday(SystemTime time, int weekday) {
    time.wDayOfWeek = static_cast<std::uint16_t>(weekday);
    return time;
}

// Every day the calendar record can hold, in order: the day count, the fields and the weekday
// each move on by one day, and the record goes to a date-time value and back unchanged. The time
// of day changes from day to day so that the walk covers the whole day's range of milliseconds.
TEST(DateTimeWalk, EveryDayFromYear1To9999RoundTrips) {
    std::int64_t year = 1;
    unsigned month = 1;
    unsigned day = 1;
    std::int64_t days = daysFromCivil(1, 1, 1);
    unsigned weekday = weekdayFromDays(days);
    ASSERT_EQ(weekday, 1u); // 1 January of year 1 was a Monday in the proleptic calendar
    ASSERT_EQ(days - serialEpochDays, firstSerialDay);
    for (;;) {
        ASSERT_EQ(daysFromCivil(year, month, day), days);
        ASSERT_EQ(civilFromDays(days), (CivilDate{year, month, day}));
        ASSERT_EQ(weekdayFromDays(days), weekday);

        // The remainder of a negative day count is negative in C++, so a day is added and the
        // remainder taken again: day -1 gives -7,919, then 86,392,081, which is 23:59:52.081. As
        // 7,919 shares no factor with the milliseconds of a day, no two days of the walk get the
        // same time.
        const auto msOfDay = static_cast<int>((days * 7'919 % msPerDay + msPerDay) % msPerDay);
        const SystemTime time =
            withWeekday(makeTime(static_cast<int>(year), static_cast<int>(month),
                                 static_cast<int>(day), msOfDay / 3'600'000, msOfDay / 60'000 % 60,
                                 msOfDay / 1000 % 60, msOfDay % 1000),
                        static_cast<int>(weekday));
        const DateTime value = systemTimeToDateTime(time);
        // The cast cuts towards zero, which yields the day on both sides of day 0: -2.75 gives -2.
        // Rounding down would give -3, the wrong day.
        ASSERT_EQ(static_cast<std::int64_t>(value), days - serialEpochDays);
        ASSERT_EQ(dateTimeToSystemTime(value), time);

        // Leaves before the count moves on, so that after the loop it still stands at the last
        // day.
        if (year == 9999 && month == 12 && day == 31) {
            break;
        }
        ++days;
        weekday = (weekday + 1) % 7;
        if (++day > lastDayOfMonth(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    EXPECT_EQ(days - serialEpochDays, lastSerialDay);
}

struct KnownValue {
    DateTime value;
    SystemTime time; // weekday included
};

const KnownValue knownValues[] = {
    {0, withWeekday(makeTime(1899, 12, 30), 6)},
    {1, withWeekday(makeTime(1899, 12, 31), 0)},
    {2, withWeekday(makeTime(1900, 1, 1), 1)},
    {0.5, withWeekday(makeTime(1899, 12, 30, 12), 6)},
    {60, withWeekday(makeTime(1900, 2, 28), 3)},
    {61, withWeekday(makeTime(1900, 3, 1), 4)}, // 1900 is no leap year
    {36585, withWeekday(makeTime(2000, 2, 29), 2)},
    {-1.25, withWeekday(makeTime(1899, 12, 29, 6), 5)},
    {-2.75, withWeekday(makeTime(1899, 12, 28, 18), 4)},
    {-693593, withWeekday(makeTime(1, 1, 1), 1)},
    {-693593.5, withWeekday(makeTime(1, 1, 1, 12), 1)},
    {2958465.5, withWeekday(makeTime(9999, 12, 31, 12), 5)},
};

TEST(DateTimeKnownValues, ConvertBothWays) {
    for (const auto& known : knownValues) {
        EXPECT_EQ(dateTimeToSystemTime(known.value), known.time) << known.value;
        // Exact equality works because the fractions in the table are halves and quarters, which
        // binary holds exactly.
        EXPECT_EQ(systemTimeToDateTime(known.time), known.value) << known.value;
    }
    const SystemTime march5 = withWeekday(makeTime(2024, 3, 5, 8, 5, 7, 250), 2);
    EXPECT_EQ(dateTimeToSystemTime(45356.3368894676), march5);
    // This time of day, 29,107,250 ms, has no exact binary fraction, so a tolerance is needed;
    // 1e-10 of a day is less than 0.01 ms.
    EXPECT_NEAR(systemTimeToDateTime(march5), 45356.3368894676, 1e-10);
}

TEST(DateTimeKnownValues, BeforeDayZeroTheFractionIsTheTimeOfDay) {
    // Day 0's own times are positive; between -1 and 0 the day is still day 0.
    EXPECT_EQ(dateTimeToSystemTime(-0.5), dateTimeToSystemTime(0.5));
    EXPECT_EQ(dateTimeToSystemTime(-0.0), dateTimeToSystemTime(0.0));
}

TEST(DateTimeRounding, TimeOfDayRoundsHalfToEvenAndCarriesIntoTheDate) {
    struct Case {
        const char* what;
        DateTime value;
        SystemTime time;
    };
    constexpr double ms = 1.0 / 86'400'000;
    // Where the time rounds up to a full 86,400,000 ms, the date must move forward, also below day
    // 0: day -1 with 86,399,999.8 ms becomes midnight of day 0, not of day -2.
    const Case cases[] = {
        {"half a ms down to even", 0.5 * ms, makeTime(1899, 12, 30, 0, 0, 0, 0)},
        {"one and a half up to even", 1.5 * ms, makeTime(1899, 12, 30, 0, 0, 0, 2)},
        {"two and a half down to even", 2.5 * ms, makeTime(1899, 12, 30, 0, 0, 0, 2)},
        {"just below a ms", 45356 + 0.9999 * ms, makeTime(2024, 3, 5, 0, 0, 0, 1)},
        {"into the next year", 45291 + 86'399'999.6 * ms, makeTime(2024, 1, 1)},
        {"into March of a leap year", 45351 + 86'399'999.7 * ms, makeTime(2024, 3, 1)},
        {"before day 0, to its next day", -1 - 86'399'999.8 * ms, makeTime(1899, 12, 30)},
        {"first day's last moment", -693593 - 86'399'999.8 * ms, makeTime(1, 1, 2)},
    };
    for (const auto& c : cases) {
        SystemTime got = dateTimeToSystemTime(c.value);
        // The expected records carry no weekday, so the computed one is cleared before comparing.
        got.wDayOfWeek = 0;
        EXPECT_EQ(got, c.time) << c.what;
    }
}

TEST(DateTimeRange, ValuesTheRecordCannotHoldAreInvalid) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double invalid[] = {std::nan(""),
                              inf,
                              -inf,
                              -693594,
                              -693594.5,
                              2958466,
                              2958465 + 86'399'999.6 / 86'400'000, // rounds up into year 10000
                              1e300,
                              -1e300};
    for (const double value : invalid) {
        EXPECT_THROW(dateTimeToSystemTime(value), EInvalidOp) << value;
    }
    // Still 23:59:58.272 after rounding, so the last day is accepted nearly up to its end.
    EXPECT_NO_THROW(dateTimeToSystemTime(2958465.99998));
}

TEST(AddDays, MovesAlongTheTimeLineAlsoBeforeDayZero) {
    struct Case {
        SystemTime from;
        double days;
        SystemTime to;
    };
    constexpr double second = 1.0 / 86'400;
    // Plain addition fails before day 0. 28 December 18:00 is -2.75, and adding 0.5 would give
    // -2.25, which reads as 06:00 the same day; the right answer is -1.25, 06:00 on the 29th.
    const Case cases[] = {
        {makeTime(2024, 3, 5, 10), 0.25, makeTime(2024, 3, 5, 16)},
        {makeTime(1899, 12, 30, 0, 0, 1), -5 * second, makeTime(1899, 12, 29, 23, 59, 56)},
        {makeTime(1899, 12, 29, 23, 59, 56), 5 * second, makeTime(1899, 12, 30, 0, 0, 1)},
        {makeTime(1899, 12, 28, 18), 0.5, makeTime(1899, 12, 29, 6)},
        {makeTime(1899, 12, 29, 6), -1.5, makeTime(1899, 12, 27, 18)},
        {makeTime(1, 1, 1, 0, 0, 5), -5 * second, makeTime(1, 1, 1)},
        {makeTime(9999, 12, 31, 23, 59, 54), 5 * second, makeTime(9999, 12, 31, 23, 59, 59)},
    };
    for (const auto& c : cases) {
        SystemTime got = dateTimeToSystemTime(addDays(systemTimeToDateTime(c.from), c.days));
        got.wDayOfWeek = 0;
        EXPECT_EQ(got, c.to) << ::testing::PrintToString(c.from) << " + " << c.days;
    }
    EXPECT_EQ(addDays(45356.25, 1.5), 45357.75);
    // The plain sum, -693593.000001, would read as a moment just after the start of year 1, so the
    // range has to be judged on the time line, where the result falls 86.4 ms before it.
    EXPECT_THROW(addDays(-693593, -1e-6), EInvalidOp);
    EXPECT_THROW(addDays(2958465, 1), EInvalidOp);
    EXPECT_THROW(addDays(0, 1e308), EInvalidOp);
    EXPECT_THROW(addDays(std::nan(""), 0), EInvalidOp);
}

TEST(DateTimeRange, FieldsOutsideTheirRangeAreInvalid) {
    // Each record has one field just outside its range, or a day its month lacks. 1900 and 2100
    // have no 29 February, being divisible by 100 but not by 400, while 2000 has one and is
    // accepted below.
    const SystemTime invalid[] = {
        makeTime(0, 12, 31),
        makeTime(10000, 1, 1),
        makeTime(2024, 0, 1),
        makeTime(2024, 13, 1),
        makeTime(2024, 1, 0),
        makeTime(2024, 1, 32),
        makeTime(2024, 4, 31),
        makeTime(2023, 2, 29),
        makeTime(1900, 2, 29),
        makeTime(2100, 2, 29),
        makeTime(2024, 2, 30),
        makeTime(2024, 1, 1, 24),
        makeTime(2024, 1, 1, 0, 60),
        makeTime(2024, 1, 1, 0, 0, 60),
        makeTime(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const auto& time : invalid) {
        EXPECT_THROW(systemTimeToDateTime(time), EInvalidOp) << ::testing::PrintToString(time);
    }
    EXPECT_NO_THROW(systemTimeToDateTime(makeTime(2000, 2, 29, 23, 59, 59, 999)));
}

} // namespace
} // namespace horavell
