#include "platform/win32/ClockCorrection.h"

#include "tests/support/FakeClock.h"
#include "tests/support/SystemTimePrinter.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

namespace horavell {
namespace {

using test::makeTime;

FileTime fileTimeOf(const SystemTime& time) {
    return fileTimeFromSystemTime(time).value();
}

// Where the port sets the clock, checking on the way that the move it reports is the one it
// makes.
std::optional<SystemTime> correctedTime(const SystemTime& reading, const SystemTime& requested,
                                        FileTime now) {
    const std::optional<ClockTarget> target = clockTarget(reading, requested, now);
    if (!target)
        return std::nullopt;
    EXPECT_EQ(static_cast<std::int64_t>(fileTimeOf(target->time)) - static_cast<std::int64_t>(now),
              target->movedUnits);
    return target->time;
}

TEST(ClockCorrection, FileTimesOfKnownMoments) {
    EXPECT_EQ(fileTimeOf(makeTime(1601, 1, 1)), 0u);
    EXPECT_EQ(fileTimeOf(makeTime(1970, 1, 1)), 116'444'736'000'000'000u);
    EXPECT_EQ(systemTimeFromFileTime(116'444'736'000'000'000u)->wDayOfWeek, 4); // a Thursday
    EXPECT_EQ(systemTimeFromFileTime(fileTimeOf(makeTime(30827, 12, 31, 23, 59, 59, 999)) +
                                     fileTimeUnitsPerMs),
              std::nullopt);
    for (const SystemTime& invalid :
         {makeTime(1600, 12, 31), makeTime(2023, 2, 29), makeTime(2024, 13, 1),
          makeTime(2024, 1, 1, 24), makeTime(2024, 1, 1, 0, 0, 0, 1000)})
        EXPECT_EQ(fileTimeFromSystemTime(invalid), std::nullopt) << testing::PrintToString(invalid);
}

// The conversion agrees with the system's own, day of the week included, over four centuries
// walked in steps that visit every time of day and month length.
TEST(ClockCorrection, AgreesWithFileTimeToSystemTime) {
    const FileTime start = fileTimeOf(makeTime(1900, 1, 1));
    const FileTime end = fileTimeOf(makeTime(2300, 1, 1));
    const FileTime step = 86'400'000ull * fileTimeUnitsPerMs + 3'723'457ull * fileTimeUnitsPerMs;
    for (FileTime time = start; time < end; time += step) {
        FILETIME file{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        SYSTEMTIME system{};
        ASSERT_TRUE(FileTimeToSystemTime(&file, &system));
        const SystemTime expected{system.wYear,   system.wMonth,       system.wDayOfWeek,
                                  system.wDay,    system.wHour,        system.wMinute,
                                  system.wSecond, system.wMilliseconds};
        ASSERT_EQ(systemTimeFromFileTime(time), expected);
        ASSERT_EQ(fileTimeOf(expected), time);
    }
}

struct Correction {
    const char* what;
    SystemTime reading;
    SystemTime requested;
    FileTime sinceReading; // how far the clock has gone on since the reading, 100 ns units
    SystemTime expected;
};

class ClockCorrectionCases : public testing::TestWithParam<Correction> {};

TEST_P(ClockCorrectionCases, MovesTheLiveClockByTheRequest) {
    const Correction& c = GetParam();
    // The expected record with its day of the week.
    EXPECT_EQ(correctedTime(c.reading, c.requested, fileTimeOf(c.reading) + c.sinceReading),
              systemTimeFromFileTime(fileTimeOf(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClockCorrectionCases,
    testing::Values(Correction{"rate 0 keeps the 3.7 ms passed", makeTime(2024, 3, 5, 10),
                               makeTime(2024, 3, 5, 10), 37'000, makeTime(2024, 3, 5, 10, 0, 0, 4)},
                    Correction{"forwards", makeTime(2024, 3, 5, 10),
                               makeTime(2024, 3, 5, 10, 0, 0, 100), 20'000,
                               makeTime(2024, 3, 5, 10, 0, 0, 102)},
                    Correction{"backwards", makeTime(2024, 3, 5, 10, 0, 1),
                               makeTime(2024, 3, 5, 10), 10'000, makeTime(2024, 3, 5, 10, 0, 0, 1)},
                    Correction{"below half a millisecond rounds down", makeTime(2024, 3, 5, 10),
                               makeTime(2024, 3, 5, 10), 4'999, makeTime(2024, 3, 5, 10)},
                    Correction{"half a millisecond rounds up", makeTime(2024, 3, 5, 10),
                               makeTime(2024, 3, 5, 10), 5'000, makeTime(2024, 3, 5, 10, 0, 0, 1)},
                    Correction{"into the next year", makeTime(2023, 12, 31, 23, 59, 59),
                               makeTime(2024, 1, 1, 0, 0, 4), 0, makeTime(2024, 1, 1, 0, 0, 4)},
                    Correction{"into the previous day", makeTime(2024, 3, 1, 0, 0, 1),
                               makeTime(2024, 2, 29, 23, 59, 56), 0,
                               makeTime(2024, 2, 29, 23, 59, 56)}),
    [](const testing::TestParamInfo<Correction>& param) {
        std::string name;
        for (const char* c = param.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(ClockCorrection, InvalidRecordsSetNothing) {
    const FileTime now = fileTimeOf(makeTime(2024, 3, 5));
    EXPECT_EQ(correctedTime(makeTime(2024, 2, 30), makeTime(2024, 3, 5), now), std::nullopt);
    EXPECT_EQ(correctedTime(makeTime(2024, 3, 5), makeTime(2024, 3, 5, 25), now), std::nullopt);
    // A request far before the reading would take the clock before 1601.
    EXPECT_EQ(correctedTime(makeTime(3000, 1, 1), makeTime(1601, 1, 1), now), std::nullopt);
}

// The road by which the program and the clock service set the clock, with the system's setting
// replaced by a record of what it is given: the clock is never set.
TEST(ClockCorrection, AMoveSetsTheFreshReadingMovedAndReportsWhatItMade) {
    const FileTime now = fileTimeOf(makeTime(2024, 12, 31, 23, 59, 59, 999)) + 4'999; // .9994999
    std::vector<SystemTime> given;
    const ClockSetter record = [&](const SystemTime& utc, std::uint32_t&) {
        given.push_back(utc);
        return true;
    };
    const ClockMoveResult forwards = applyClockMove(now, 5000, record);
    EXPECT_TRUE(forwards.moved);
    EXPECT_EQ(forwards.movedUnits, 5000 * 10'000 - 4'999) << "rounded to the millisecond";
    ASSERT_EQ(given.size(), 1u);
    SystemTime expected = makeTime(2025, 1, 1, 0, 0, 4, 999);
    expected.wDayOfWeek = 3; // a Wednesday
    EXPECT_EQ(given[0], expected);

    const ClockSetter refuse = [](const SystemTime&, std::uint32_t& error) {
        error = 1314;
        return false;
    };
    const ClockMoveResult refused = applyClockMove(now, -50, refuse);
    EXPECT_FALSE(refused.moved);
    EXPECT_EQ(refused.movedUnits, 0);
    EXPECT_EQ(refused.error, 1314u);

    for (const std::int64_t ms :
         {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
          -static_cast<std::int64_t>(now / 10'000) - 1}) {
        const ClockMoveResult outside = applyClockMove(now, ms, record);
        EXPECT_FALSE(outside.moved) << ms;
        EXPECT_EQ(outside.error, 87u) << ms;
    }
    EXPECT_EQ(given.size(), 1u) << "a move outside the calendar asks nothing of the system";
}

} // namespace
} // namespace horavell
