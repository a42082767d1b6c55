#include "core/CorrectionTick.h"

#include "core/Errors.h"
#include "core/LocalNow.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeTickHost.h"
#include "tests/support/SystemTimePrinter.h"

#include <cmath>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

namespace horavell {

namespace {

using test::makeTime;

constexpr std::int64_t second = 1000;
constexpr std::int64_t minute = 60 * second;
constexpr std::int64_t hour = 60 * minute;

SystemTime withoutWeekday(SystemTime time) {
    time.wDayOfWeek = 0;
    return time;
}

// A run as the main window starts it: FirstTick set, LastPostTick 0, the caption suffix in place,
// the clock at 5 March 2024 08:05:07.250 UTC with local time one hour ahead.
class CorrectionTick : public ::testing::Test {
protected:
    test::FakeClock clock;
    test::FakeTickHost host{clock};
    CorrectionState state;

    CorrectionTick() {
        clock.setUtc(makeTime(2024, 3, 5, 8, 5, 7, 250));
        clock.localOffsetMs = hour;
        state.CaptionSuffix = " ";
    }

    void tick() { runCorrectionTick(state, clock, host); }
    // One timer event a second later.
    void nextTick() {
        clock.advance(second);
        tick();
    }
    // Ticks once a second until the next posting has been attempted.
    void tickUntilPosted() {
        const auto before = clock.setCalls.size();
        for (int i = 0; i < 1300 && clock.setCalls.size() == before; ++i) {
            nextTick();
        }
        ASSERT_EQ(clock.setCalls.size(), before + 1);
    }
    DateTime localNow() { return LocalNow(clock); }
    std::vector<SystemTime> setTimes() const {
        std::vector<SystemTime> times;
        for (const auto& t : clock.setCalls) {
            times.push_back(withoutWeekday(t));
        }
        return times;
    }
};

TEST_F(CorrectionTick, CaptionShowsLocalTimeBeforeTheCorrectionEverySecond) {
    host.localeSettings.twelveHourClock = true;
    host.localeSettings.leadingZeroHours = false;
    host.localeSettings.amDesignator = "AM";
    clock.tickCount = 2 * 3600 * 1000; // due: this tick posts
    state.AppliedTweak = 5000;
    state.FirstTick = false;
    tick();
    nextTick();
    EXPECT_EQ(host.captions,
              (std::vector<std::string>{"Horavell - 9:05:07 AM ", "Horavell - 9:05:13 AM "}));
}

TEST_F(CorrectionTick, CaptionTakesTheSuffixAsItIs) {
    state.CaptionSuffix = "";
    tick();
    EXPECT_EQ(host.captions.back(), "Horavell - 09:05:07");
}

// The due test: strictly more than 1,200,000 ms of tick count since the last posting, modulo
// 2^32.
TEST_F(CorrectionTick, PostsWhenMoreThanAnIntervalOfTickCountHasPassed) {
    struct Case {
        std::uint32_t lastPostTick, tickCount;
        bool due;
    };
    const Case cases[] = {
        {0, 1'200'000, false},
        {0, 1'200'001, true},
        {4'294'000'000u, 300'000, true}, // 1,267,296 ms across the wrap
        {4'294'967'295u, 1'199'999, false},
        {4'294'967'295u, 1'200'000, true},
        {3'000'000, 3'000'000, false},
        {3'000'000, 2'999'999, true}, // a count behind the last one is most of a wrap later
    };
    for (const auto& c : cases) {
        state = CorrectionState{};
        state.FirstTick = false;
        state.AppliedTweak = 100;
        clock.setCalls.clear();
        state.LastPostTick = c.lastPostTick;
        clock.tickCount = c.tickCount;
        tick();
        EXPECT_EQ(clock.setCalls.size(), c.due ? 1u : 0u)
            << c.lastPostTick << " to " << c.tickCount;
        EXPECT_EQ(state.LastPostTick, c.due ? c.tickCount : c.lastPostTick);
    }
}

struct PostingCase {
    const char* what;
    SystemTime reading; // UTC
    double rate;
    bool firstTick;
    std::optional<std::int64_t> lastPostBeforeNowMs; // LastPostTime, local; none: 0
    SystemTime expected;
};

std::ostream& operator<<(std::ostream& out, const PostingCase& row) {
    return out << row.what;
}

class CorrectionTickPosting : public CorrectionTick,
                              public ::testing::WithParamInterface<PostingCase> {};

TEST_P(CorrectionTickPosting, SetsTheClockToTheReadingPlusTheCorrection) {
    const PostingCase& c = GetParam();
    clock.setUtc(c.reading);
    clock.tickCount = 2 * 3600 * 1000;
    state.AppliedTweak = c.rate;
    state.FirstTick = c.firstTick;
    if (c.lastPostBeforeNowMs) {
        state.LastPostTime = localNow() - static_cast<double>(*c.lastPostBeforeNowMs) / msPerDay;
    }
    tick();
    ASSERT_EQ(setTimes(), std::vector<SystemTime>{c.expected});
    // The posting time recorded is the local time after the clock was set.
    ASSERT_EQ(host.recordedPostTimes.size(), 1u);
    EXPECT_EQ(withoutWeekday(dateTimeToSystemTime(host.recordedPostTimes[0] - 1.0 / 24)),
              c.expected);
    EXPECT_FALSE(state.FirstTick);
}

INSTANTIATE_TEST_SUITE_P(
    Postings, CorrectionTickPosting,
    ::testing::Values(PostingCase{"into the next year", makeTime(2023, 12, 31, 23, 59, 59), 5000,
                                  false, std::nullopt, makeTime(2024, 1, 1, 0, 0, 4)},
                      PostingCase{"back into the leap day", makeTime(2024, 3, 1, 0, 0, 1), -5000,
                                  false, std::nullopt, makeTime(2024, 2, 29, 23, 59, 56)},
                      PostingCase{"a fraction rounds to the ms", makeTime(2024, 3, 5, 10), 12.7,
                                  false, std::nullopt, makeTime(2024, 3, 5, 10, 0, 0, 13)},
                      PostingCase{"catch-up of one day", makeTime(2024, 3, 5, 10), 100, true,
                                  24 * hour, makeTime(2024, 3, 5, 10, 0, 7, 200)},
                      PostingCase{"catch-up of half an interval", makeTime(2024, 3, 5, 10), 100,
                                  true, 10 * minute, makeTime(2024, 3, 5, 10, 0, 0, 50)},
                      PostingCase{"negative catch-up", makeTime(2024, 3, 5, 10), 100, true,
                                  -40 * minute, makeTime(2024, 3, 5, 9, 59, 59, 800)},
                      PostingCase{"no earlier posting: one interval", makeTime(2024, 3, 5, 10), 100,
                                  true, std::nullopt, makeTime(2024, 3, 5, 10, 0, 0, 100)}),
    [](const ::testing::TestParamInfo<PostingCase>& test) {
        std::string name;
        for (const char* p = test.param.what; *p; ++p) {
            if (std::isalnum(static_cast<unsigned char>(*p))) {
                name += *p;
            }
        }
        return name;
    });

TEST_F(CorrectionTick, StartWithinTwentyMinutesOfBootPostsOneIntervalLater) {
    clock.tickCount = 5 * minute;
    state.AppliedTweak = 100;
    state.LastPostTime = localNow() - 1; // a day of catch-up that is never applied
    tick();
    EXPECT_TRUE(clock.setCalls.empty());
    EXPECT_FALSE(state.FirstTick);
    const SystemTime before = clock.GetSystemTime().utc;
    tickUntilPosted();
    EXPECT_EQ(clock.tickCount, 20 * minute + second);
    EXPECT_EQ(clock.setCalls[0].wMilliseconds, (before.wMilliseconds + 100) % 1000);
}

TEST_F(CorrectionTick, AFailedSettingIsShownEveryIntervalAndNothingIsRecorded) {
    clock.refuseSet = true;
    clock.tickCount = 2 * hour;
    state.AppliedTweak = 100;
    state.LastPostTime = localNow() - 1;
    std::vector<std::int64_t> requestedAheadMs;
    // The refused clock stays where it was, so the request is measured from the reading.
    const auto lastRequestAheadMs = [&] {
        return std::llround((systemTimeToDateTime(clock.setCalls.back()) -
                             systemTimeToDateTime(clock.GetSystemTime().utc)) *
                            msPerDay);
    };
    tick();
    requestedAheadMs.push_back(lastRequestAheadMs());
    for (int i = 0; i < 2; ++i) {
        tickUntilPosted();
        requestedAheadMs.push_back(lastRequestAheadMs());
    }
    ASSERT_EQ(host.answers.size(), 3u);
    for (const ClockAnswer& answer : host.answers)
        EXPECT_FALSE(answer.set);
    EXPECT_TRUE(host.recordedPostTimes.empty());
    // The catch-up that failed is not tried again: the later postings add one interval's rate.
    EXPECT_EQ(requestedAheadMs, (std::vector<std::int64_t>{7200, 100, 100}));
    EXPECT_EQ(state.LastPostTick, clock.tickCount);
}

TEST_F(CorrectionTick, LaterPostingsAddTheRateOnce) {
    clock.tickCount = 2 * hour;
    state.AppliedTweak = 250;
    state.LastPostTime = localNow() - 1;
    tick();
    const std::int64_t afterCatchUp = clock.utcMs;
    tickUntilPosted();
    EXPECT_EQ(clock.utcMs - afterCatchUp, 20 * minute + second + 250);
}

// The clock takes whole milliseconds; what a fractional rate asks for beyond them is added to
// the next posting, so a day of postings moves the clock by the day's drift and not by 72
// roundings of it.
TEST_F(CorrectionTick, FractionalRatesAddUpOverThePostings) {
    struct Case {
        double rate;
        int postings;
        std::vector<std::int64_t> firstSteps;
        std::int64_t totalMs;
    };
    const Case cases[] = {
        {12.7, 10, {13, 12, 13}, 127},
        {-93.6, 5, {-94, -93, -94, -93, -94}, -468},
        {1000.0 / 72.0, 72, {14, 14, 14, 14, 13}, 1000}, // loses 1 second every day
        {0.25, 8, {0, 0, 1, 0, 0}, 2},                   // halves of the carry go to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        state = CorrectionState{};
        state.AppliedTweak = c.rate;
        clock.tickCount = 0;
        tick();
        std::vector<std::int64_t> steps;
        std::int64_t total = 0;
        for (int i = 0; i < c.postings; ++i) {
            // The tick that posts: how far it moved the clock.
            const std::uint32_t lastPostTick = state.LastPostTick;
            std::int64_t before = 0;
            while (state.LastPostTick == lastPostTick) {
                clock.advance(second);
                before = clock.utcMs;
                tick();
            }
            const std::int64_t step = clock.utcMs - before;
            total += step;
            if (steps.size() < c.firstSteps.size()) {
                steps.push_back(step);
            }
        }
        EXPECT_EQ(steps, c.firstSteps);
        EXPECT_EQ(total, c.totalMs);
        EXPECT_LE(std::abs(state.CarriedMs), 0.5);
    }
}

// While the user keeps time checks, every move the postings made (the catch-up too) is summed
// for them; a refused setting moved nothing, and without checks nothing is summed.
TEST_F(CorrectionTick, WhileThereAreTimeChecksThePostedMovesAreSummed) {
    clock.tickCount = 2 * hour;
    state.AppliedTweak = 12.7;
    state.LastPostTime = localNow() - 1; // a day ago: 72 intervals, 914.4 ms
    state.TimeChecks.checks = {TimeCheck{}};
    state.TimeChecks.postedMs = 100.0;
    tick();
    EXPECT_EQ(state.TimeChecks.postedMs, 100.0 + 914.0);
    tickUntilPosted();
    tickUntilPosted();
    EXPECT_EQ(state.TimeChecks.postedMs, 100.0 + 914.0 + 13.0 + 13.0);
    clock.refuseSet = true;
    tickUntilPosted();
    EXPECT_EQ(state.TimeChecks.postedMs, 100.0 + 914.0 + 13.0 + 13.0);

    state.TimeChecks = {};
    clock.refuseSet = false;
    tickUntilPosted();
    EXPECT_EQ(state.TimeChecks.postedMs, 0.0);
}

// Where the system's own rounding of a setting drops part of the move (Windows sets whole
// milliseconds of a clock that runs in 100 ns), the port says how far the clock really went, and
// the tick carries the difference with its own: the clock is not left behind posting by posting.
TEST_F(CorrectionTick, WhatThePortsRoundingDropsGoesIntoTheNextPosting) {
    clock.droppedMs = 0.4;
    state.AppliedTweak = 100;
    state.FirstTick = false;
    // The clock and the tick counter go on together; only the settings move them apart.
    const auto moved = [&] { return clock.utcMs - static_cast<std::int64_t>(clock.tickCount); };
    const std::int64_t before = moved();
    for (int i = 0; i < 10; ++i) {
        tickUntilPosted();
    }
    EXPECT_EQ(moved() - before, 1004);
    EXPECT_NEAR(state.CarriedMs, 0.0, 1e-9);
}

// A posting whose move comes to no whole millisecond asks nothing of the clock (no password
// prompt for no change) and counts as made: recorded, and the options follow as after a setting.
// The clock here refuses every setting, so a posting that asks shows the failure message.
TEST_F(CorrectionTick, AMoveOfNoWholeMillisecondAsksNothingAndCountsAsMade) {
    struct Case {
        double rate;
        std::vector<std::string> events; // of the first tick and three postings
    };
    const std::vector<std::string> made = {"record", "answered", "close"};
    const std::vector<std::string> asked = {"failed", "close"};
    const auto events = [](std::initializer_list<std::vector<std::string>> postings) {
        std::vector<std::string> all = {"minimize"};
        for (const auto& posting : postings) {
            all.insert(all.end(), posting.begin(), posting.end());
        }
        return all;
    };
    const Case cases[] = {
        {0.0, events({made, made, made})},
        // What the first leaves over makes a millisecond on the second; a refused setting carries
        // nothing, so the third asks again.
        {0.3, events({made, asked, asked})},
        {-0.4, events({made, asked, asked})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        test::FakeClock runClock;
        runClock.setUtc(makeTime(2024, 3, 5, 8));
        runClock.refuseSet = true;
        runClock.tickCount = 5 * minute;
        test::FakeTickHost runHost{runClock};
        runHost.autoClosedown = true;
        runHost.minimizeOnRun = true;
        CorrectionState run;
        run.AppliedTweak = c.rate;
        runCorrectionTick(run, runClock, runHost);
        for (int postings = 0, i = 0; postings < 3 && i < 3 * 1300; ++i) {
            runClock.advance(second);
            runCorrectionTick(run, runClock, runHost);
            postings += run.LastPostTick == runClock.tickCount ? 1 : 0;
        }
        EXPECT_EQ(runHost.events, c.events);
        EXPECT_EQ(runClock.setCalls.size(), c.rate == 0.0 ? 0u : 2u);
    }
}

TEST_F(CorrectionTick, AFailedSettingCarriesNothing) {
    state.AppliedTweak = 12.7;
    clock.refuseSet = true;
    tick();
    tickUntilPosted();
    EXPECT_EQ(state.CarriedMs, 0.0);
}

TEST_F(CorrectionTick, ACorrectionOutsideTheCalendarFailsBeforeTheClockIsSet) {
    struct Case {
        SystemTime reading;
        double rate;
        bool firstTick;
        const char* error;
    };
    const char* const invalid = "Invalid floating point operation";
    const Case cases[] = {
        {makeTime(9999, 12, 31, 23, 59, 59), 5000, false, invalid},
        {makeTime(1, 1, 1, 0, 0, 1), -5000, false, invalid},
        {makeTime(2024, 3, 5), 1e300, false, invalid},
        {makeTime(2024, 3, 5), -1e308, true, "Floating point overflow"}, // times 72
    };
    for (const auto& c : cases) {
        clock.setUtc(c.reading);
        clock.localOffsetMs = 0; // the caption clock stays inside the calendar
        clock.tickCount = 2 * hour;
        state = CorrectionState{};
        state.FirstTick = c.firstTick;
        state.LastPostTime = localNow() - 1;
        state.AppliedTweak = c.rate;
        try {
            tick();
            ADD_FAILURE() << "no error for " << c.rate;
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.error) << c.rate;
        }
        EXPECT_TRUE(clock.setCalls.empty());
        EXPECT_EQ(state.LastPostTick, clock.tickCount);
    }
}

// Auto Closedown closes after the first regular posting, whether or not it set the clock; the
// first tick's own posting never closes.
TEST_F(CorrectionTick, AutoClosedownClosesAfterTheFirstRegularPosting) {
    struct Case {
        const char* what;
        std::uint32_t startTickCount;
        bool refuseSet;
        std::vector<std::string> firstTickEvents;
        std::vector<std::string> nextPostingEvents;
    };
    const Case cases[] = {
        {"started late: catch-up, then a regular posting",
         2 * 3600 * 1000,
         false,
         {"record", "answered"},
         {"record", "answered", "close"}},
        {"started early: the first posting is regular",
         5 * 60 * 1000,
         false,
         {},
         {"record", "answered", "close"}},
        {"the setting fails: message, then close",
         2 * 3600 * 1000,
         true,
         {"failed"},
         {"failed", "close"}},
    };
    for (const auto& c : cases) {
        test::FakeClock runClock;
        runClock.setUtc(makeTime(2024, 3, 5, 8));
        runClock.tickCount = c.startTickCount;
        runClock.refuseSet = c.refuseSet;
        test::FakeTickHost runHost{runClock};
        runHost.autoClosedown = true;
        CorrectionState run;
        run.AppliedTweak = 100;
        run.LastPostTime = LocalNow(runClock) - 1;
        runCorrectionTick(run, runClock, runHost);
        EXPECT_EQ(runHost.events, c.firstTickEvents) << c.what;
        runHost.events.clear();
        for (int i = 0; i < 1300 && runHost.events.empty(); ++i) {
            runClock.advance(second);
            runCorrectionTick(run, runClock, runHost);
        }
        EXPECT_EQ(runHost.events, c.nextPostingEvents) << c.what;
    }
}

TEST_F(CorrectionTick, MinimizeOnRunHidesTheWindowOnceAfterTheFirstTick) {
    for (const bool minimize : {true, false}) {
        host.events.clear();
        state = CorrectionState{};
        host.minimizeOnRun = minimize;
        clock.tickCount = 5 * minute;
        tick();
        nextTick();
        nextTick();
        EXPECT_EQ(host.events,
                  minimize ? std::vector<std::string>{"minimize"} : std::vector<std::string>{});
    }
}

// The failure message of the first tick's posting runs further ticks before it returns. They
// show the clock and do not post again; the first of them ends the first tick; the outer tick
// then still counts as the first one, so it neither closes nor minimises a second time.
TEST_F(CorrectionTick, TicksNestedInTheFirstTicksMessage) {
    clock.refuseSet = true;
    clock.tickCount = 2 * hour;
    state.AppliedTweak = 100;
    state.LastPostTime = localNow() - 1;
    host.autoClosedown = true;
    host.minimizeOnRun = true;
    int nested = 0;
    host.whileMessageShown = [&] {
        for (int i = 0; i < 3; ++i) {
            ++nested;
            nextTick();
        }
    };
    tick();
    EXPECT_EQ(nested, 3);
    EXPECT_EQ(clock.setCalls.size(), 1u);
    EXPECT_EQ(host.captions.size(), 4u);
    EXPECT_EQ(host.events, (std::vector<std::string>{"failed", "minimize"}));
    EXPECT_FALSE(state.FirstTick);

    // The next regular posting fails too; its own nested ticks do not post, and once its message
    // is dismissed the program closes.
    host.events.clear();
    tickUntilPosted();
    EXPECT_EQ(clock.setCalls.size(), 2u);
    EXPECT_EQ(host.events, (std::vector<std::string>{"failed", "close"}));
}

// A setting that the system does not answer at once is waited for. The ticks of the wait show
// the clock and nothing else, for as long as it lasts: they neither post again nor end the first
// tick. What follows the setting comes with the answer, in the usual order.
TEST_F(CorrectionTick, AnAnswerThatComesLaterIsWaitedFor) {
    struct Case {
        const char* what;
        bool firstTick;
        bool set;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"the first tick's catch-up, set", true, true, {"wait", "record", "answered", "minimize"}},
        {"the first tick's catch-up, refused", true, false, {"wait", "failed", "minimize"}},
        {"a regular posting, set", false, true, {"wait", "record", "answered", "close"}},
        {"a regular posting, refused", false, false, {"wait", "failed", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeClock runClock;
        runClock.setUtc(makeTime(2024, 3, 5, 8));
        runClock.tickCount = 2 * hour;
        runClock.holdAnswers = true;
        test::FakeTickHost runHost{runClock};
        runHost.autoClosedown = true;
        runHost.minimizeOnRun = true;
        CorrectionState run;
        run.AppliedTweak = 100;
        run.FirstTick = c.firstTick;
        run.LastPostTime = LocalNow(runClock) - 1;
        const std::int64_t before = runClock.utcMs;
        // Half an hour of ticks goes by before the answer comes.
        int nested = 0;
        runHost.whileWaiting = [&] {
            EXPECT_EQ(runHost.events, std::vector<std::string>{"wait"});
            EXPECT_EQ(run.FirstTick, c.firstTick);
            if (++nested > 1800) {
                runClock.answerHeld(c.set);
            } else {
                runClock.advance(second);
                runCorrectionTick(run, runClock, runHost);
            }
            return true;
        };
        runCorrectionTick(run, runClock, runHost);
        EXPECT_EQ(runHost.events, c.events);
        EXPECT_EQ(runHost.captions.size(), 1801u);
        EXPECT_EQ(runClock.setCalls.size(), 1u);
        EXPECT_FALSE(run.FirstTick);
        EXPECT_FALSE(run.PostingPending);
        EXPECT_EQ(runClock.utcMs - before,
                  1800 * second + (c.set ? (c.firstTick ? 7200 : 100) : 0));
    }
}

// Exit or the end of the session during the wait: the posting is recorded, since the system
// may still act on it, and the tick ends there, without its report or the options; a record
// that fails then shows nothing.
TEST_F(CorrectionTick, TheProgramEndingDuringTheWaitRecordsThePostingAndEndsTheTick) {
    clock.holdAnswers = true;
    clock.tickCount = 2 * hour;
    state.AppliedTweak = 12.7;
    state.CarriedMs = 0.2;
    host.autoClosedown = true;
    host.minimizeOnRun = true;
    host.whileWaiting = [] { return false; };
    tick();
    EXPECT_EQ(host.events, (std::vector<std::string>{"wait", "record"}));
    EXPECT_FALSE(state.PostingPending);
    EXPECT_EQ(state.CarriedMs, 0.2);
    EXPECT_EQ(state.LastPostTick, clock.tickCount);

    host.events.clear();
    host.failRecord = true;
    clock.advance(21 * minute);
    EXPECT_NO_THROW(tick());
    EXPECT_EQ(host.events, std::vector<std::string>{"wait"});
}

// The posting has set the clock when the record fails, so the options that follow a posting
// still take effect; the write error is raised last, for the timer's dispatcher to show.
TEST_F(CorrectionTick, AFailedRecordStillLetsThePostingsOptionsFollow) {
    host.failRecord = true;
    host.autoClosedown = true;
    host.minimizeOnRun = true;
    clock.tickCount = 2 * hour;
    state.AppliedTweak = 100;
    state.LastPostTime = localNow() - 1;
    EXPECT_THROW(tick(), EIniFileException);
    EXPECT_EQ(host.events, (std::vector<std::string>{"answered", "minimize"}));
    EXPECT_FALSE(state.FirstTick);

    host.events.clear();
    for (int i = 0; i < 1300 && host.events.empty(); ++i) {
        clock.advance(second);
        try {
            tick();
        } catch (const EIniFileException& error) {
            EXPECT_STREQ(error.what(), "Unable to write to C:\\Tools\\Horavell.ini");
            host.events.push_back("error");
        }
    }
    EXPECT_EQ(host.events, (std::vector<std::string>{"answered", "close", "error"}));
    EXPECT_EQ(clock.setCalls.size(), 2u);
}

} // namespace
} // namespace horavell
