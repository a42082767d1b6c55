#include "platform/linux/LinuxClock.h"

#include "core/DateTime.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeTimeService.h"
#include "tests/support/SystemTimePrinter.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

using test::makeTime;

SystemTime withWeekday(SystemTime time, int weekday) {
    time.wDayOfWeek = static_cast<std::uint16_t>(weekday);
    return time;
}

TEST(UtcFromTimespec, TruncatesToTheMillisecondAndHandlesMomentsBefore1970) {
    struct Case {
        timespec moment;
        SystemTime time;
    };
    const Case cases[] = {
        {{0, 0}, withWeekday(makeTime(1970, 1, 1), 4)},
        {{86'399, 999'999'999}, withWeekday(makeTime(1970, 1, 1, 23, 59, 59, 999), 4)},
        {{-1, 500'000'000}, withWeekday(makeTime(1969, 12, 31, 23, 59, 59, 500), 3)},
        {{-86'400, 0}, withWeekday(makeTime(1969, 12, 31), 3)},
        {{1'709'625'907, 250'999'999}, withWeekday(makeTime(2024, 3, 5, 8, 5, 7, 250), 2)},
        {{951'782'400, 1'000'000}, withWeekday(makeTime(2000, 2, 29, 0, 0, 0, 1), 2)},
        {{4'102'444'799, 0}, withWeekday(makeTime(2099, 12, 31, 23, 59, 59), 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utcFromTimespec(c.moment), c.time) << c.moment.tv_sec;
    }
}

// Scoped time zone for the process, so that local time is known.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (m_old) {
            setenv("TZ", m_old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

double msBetween(const SystemTime& from, const SystemTime& to) {
    return (systemTimeToDateTime(to) - systemTimeToDateTime(from)) * msPerDay;
}

// A time service that is never asked: these clocks only read.
test::FakeTimeService readOnly;

TEST(LinuxClock, ReadsUtcAndLocalTimeOfTheSameClock) {
    const TimeZone zone("XYZ-1:30"); // 90 minutes ahead of UTC, no daylight saving time
    LinuxClock clock(readOnly);
    const SystemTime utc = clock.GetSystemTime().utc;
    const SystemTime local = clock.GetLocalTime();
    EXPECT_NEAR(msBetween(utc, local), 90 * 60'000, 1000);
    EXPECT_GE(utc.wYear, 2024);
    EXPECT_EQ(withWeekday(dateTimeToSystemTime(systemTimeToDateTime(local)), local.wDayOfWeek),
              local); // every field in range
}

TEST(LinuxClock, TickCountFollowsTheBootClock) {
    LinuxClock clock(readOnly);
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const std::uint32_t first = clock.GetTickCount();
    const auto expected =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(boot.tv_sec) * 1000 +
                                   static_cast<std::uint64_t>(boot.tv_nsec) / 1'000'000);
    EXPECT_LT(static_cast<std::uint32_t>(first - expected), 1000u);
    EXPECT_LT(static_cast<std::uint32_t>(clock.GetTickCount() - first), 1000u);
    EXPECT_TRUE(readOnly.moves.empty());
}

SystemTime movedBy(const SystemTime& time, double ms) {
    return dateTimeToSystemTime(addDays(systemTimeToDateTime(time), ms / msPerDay));
}

TEST(LinuxClock, MovesTheClockByTheRequestMinusItsReading) {
    // The service is asked for exactly the correction of the reading the setting was made from,
    // however long the caller took and whatever it read meanwhile, so neither the time since the
    // reading nor the clock's digits below the millisecond are lost.
    for (const double correctionMs : {13.0, -5000.0, 7'200'000.0, -200.0}) {
        test::FakeTimeService service;
        LinuxClock clock(service);
        const ClockReading reading = clock.GetSystemTime();
        timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
        clock.GetSystemTime();
        const auto answer =
            clock.SetSystemTime(reading, movedBy(reading.utc, correctionMs))->answer();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->set);
        EXPECT_EQ(answer->movedMs, correctionMs);
        EXPECT_EQ(service.moves, std::vector<std::int64_t>{std::llround(correctionMs * 1000)})
            << correctionMs;
    }
}

TEST(LinuxClock, ReportsARefusalAndAsksNothingForAnInvalidTime) {
    test::FakeTimeService service;
    LinuxClock clock(service);
    const ClockReading reading = clock.GetSystemTime();
    service.refuse = true;
    EXPECT_FALSE(clock.SetSystemTime(reading, movedBy(reading.utc, 100))->answer()->set);
    EXPECT_EQ(service.moves.size(), 1u);

    service.refuse = false;
    SystemTime invalid = reading.utc;
    invalid.wMonth = 13;
    EXPECT_FALSE(clock.SetSystemTime(reading, invalid)->answer()->set);
    EXPECT_FALSE(clock.SetSystemTime({invalid}, reading.utc)->answer()->set);
    EXPECT_EQ(service.moves.size(), 1u);
}

} // namespace
} // namespace horavell
