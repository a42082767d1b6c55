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
// the clock at 5 March 2027 08:05:07.250 UTC with local time one hour ahead.
class CorrectionTick : public ::testing::Test {
protected:
    test::FakeClock clock;
    test::FakeTickHost host{clock};
    CorrectionState state;

    CorrectionTick() {
        clock.setUtc(makeTime(2027, 3, 5, 8, 5, 7, 250));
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
              (std::vector<std::string>{"Horavell - 9:05:07 AM ", "Horavell - 9:05:38 AM "}));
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
    // A regular posting an interval after the last one.
    state.CoveredTick = clock.tickCount - TweakIntervalMs();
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
                      PostingCase{"catch-up of one day", makeTime(2027, 3, 5, 10), 100, true,
                                  24 * hour, makeTime(2027, 3, 5, 10, 0, 7, 200)},
                      PostingCase{"catch-up of half an interval", makeTime(2027, 3, 5, 10), 100,
                                  true, 10 * minute, makeTime(2027, 3, 5, 10, 0, 0, 50)},
                      PostingCase{"negative catch-up", makeTime(2027, 3, 5, 10), 100, true,
                                  -40 * minute, makeTime(2027, 3, 5, 9, 59, 59, 800)},
                      PostingCase{"no earlier posting: one interval", makeTime(2027, 3, 5, 10), 100,
                                  true, std::nullopt, makeTime(2027, 3, 5, 10, 0, 0, 100)}),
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
    // Each posting that failed is made up by the next: the catch-up and every interval since.
    EXPECT_EQ(requestedAheadMs, (std::vector<std::int64_t>{7200, 7300, 7400}));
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
        {-93.6, 5, {-94, -93, -94, -94, -93}, -468},
        // Loses 1 second every day: 72 postings 1201 s apart cover 86,472 s, 1000.8 ms of drift.
        {1000.0 / 72.0, 72, {14, 14, 14, 14, 14}, 1001},
        {0.25, 8, {0, 1, 0, 0, 0}, 2},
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
    // What is left is the rate's share of the second by which each posting came late.
    EXPECT_NEAR(state.CarriedMs, 10 * 100.0 / 1200.0, 1e-9);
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
        runClock.setUtc(makeTime(2027, 3, 5, 8));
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
        runClock.setUtc(makeTime(2027, 3, 5, 8));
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
        runClock.setUtc(makeTime(2027, 3, 5, 8));
        runClock.tickCount = 2 * hour;
        runClock.holdAnswers = true;
        test::FakeTickHost runHost{runClock};
        runHost.autoClosedown = true;
        runHost.minimizeOnRun = true;
        CorrectionState run;
        run.AppliedTweak = 100;
        run.FirstTick = c.firstTick;
        run.LastPostTime = LocalNow(runClock) - 1;
        run.CoveredTick = runClock.tickCount - TweakIntervalMs(); // a regular posting's interval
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

// Each posting adds the rate for the tick count since the last one, so that the timer's lateness
// loses nothing: the rate x elapsed ms / 1,200,000, the whole milliseconds moved and the rest
// carried.
TEST_F(CorrectionTick, APostingAddsTheRateForTheTimeSinceTheLastOne) {
    struct Case {
        const char* what;
        double rate;
        std::uint32_t elapsedMs;
        std::int64_t movedMs;
        double carriedMs;
    };
    const Case cases[] = {
        {"a tick 0.98 s late: the rate for 1200.98 s", 1200.0, 1'200'980, 1201, -0.02},
        {"a millisecond late", 100.0, 1'200'001, 100, 100.0 / 1'200'000},
        {"a second late, a slowing rate", -93.6, 1'201'000, -94, 94 - 93.6 * 1201 / 1200},
        {"across the tick count's wrap", 600.0, 1'230'000, 615, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = CorrectionState{};
        state.FirstTick = false;
        state.AppliedTweak = c.rate;
        state.LastPostTick = state.CoveredTick = 4'294'000'000u;
        state.LastSeenTick = state.CoveredTick + c.elapsedMs - 1000;
        clock.tickCount = state.CoveredTick + c.elapsedMs;
        const std::int64_t before = clock.utcMs;
        tick();
        EXPECT_EQ(clock.utcMs - before, c.movedMs);
        EXPECT_NEAR(state.CarriedMs, c.carriedMs, 1e-9);
        EXPECT_EQ(state.CoveredTick, clock.tickCount);
    }
}

// Precise time checks (to 20 ms), in the mornings and evenings of six days, of a PC that runs
// from 07:00 to 23:00 and whose clock loses a second a day while running and two while off: they
// measure the rate while off, 27.78 ms per interval, and the 40 hours off among them have been
// corrected at it (unless `corrected` is false: they were not corrected at all).
TimeCheckLog checksThatMeasureTheTimeOff(bool corrected = true) {
    TimeCheckLog log;
    for (int day = 0; day < 6; ++day) {
        for (const int at : {8, 22}) {
            const double offMs = day * 8.0 * hour;
            const double runMs = static_cast<double>(day * msPerDay + (at - 7) * hour) - offMs;
            TimeCheck check;
            check.trueMs = (46'000 + day) * msPerDay + at * hour;
            check.pcMs = check.trueMs + std::llround(-(runMs + 2 * offMs) / msPerDay * 1000);
            check.offMs = offMs;
            check.errorMs = 20.0;
            log.checks.push_back(check);
        }
    }
    log.offMs = 5 * 8.0 * hour;
    if (corrected)
        log.offPostedMs = 1000.0 / 36 * 120;
    return log;
}

// The start reckons the time since the last posting: from it to the boot the PC was off, and
// since the boot it has run. Once the checks measure the rate while off, the time off is caught
// up at it, even at a start shortly after the boot; until then a start within an interval of the
// boot catches nothing up, and a later one the whole time at the rate in force.
TEST_F(CorrectionTick, TheStartCatchesTheTimeOffUpAtTheRateWhileOff) {
    struct Case {
        const char* what;
        bool measured;
        std::int64_t uptimeMs;
        std::int64_t lastPostBeforeBootMs; // negative: after the boot
        std::optional<std::int64_t> firstTickMovesMs;
        double timeOffMs; // what the checks count as time off
    };
    const Case cases[] = {
        // 27.78 x 24 intervals off + 13.89 x 0.1 interval running
        {"two minutes after the boot, measured", true, 2 * minute, 8 * hour, 668, 8.0 * hour},
        {"two minutes after the boot, not measured", false, 2 * minute, 8 * hour, std::nullopt,
         0.0},
        // 27.78 x 24 + 13.89 x 3
        {"an hour after the boot, measured", true, hour, 8 * hour, 708, 8.0 * hour},
        // 13.89 x 27 intervals, off or not
        {"an hour after the boot, not measured", false, hour, 8 * hour, 375, 0.0},
        // No boot since the last posting: 13.89 x 1.5 intervals
        {"restarted without a boot", true, 5 * hour, -(4 * hour + 30 * minute), 21, 0.0},
    };
    // The first start once the rate is measured makes up the earlier time off too: 27.78 x 120
    // intervals more.
    state = CorrectionState{};
    state.AppliedTweak = 1000.0 / 72;
    state.TimeChecks = checksThatMeasureTheTimeOff(false);
    clock.tickCount = 2 * minute;
    state.LastPostTime = localNow() - static_cast<double>(2 * minute + 8 * hour) / msPerDay;
    const std::int64_t start = clock.utcMs;
    tick();
    EXPECT_EQ(clock.utcMs - start, 668 + 3333);
    EXPECT_NEAR(state.TimeChecks.offPostedMs, 1000.0 / 36 * 144, 0.5); // the fit, to whole ms
    clock.setCalls.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = CorrectionState{};
        state.AppliedTweak = 1000.0 / 72;
        if (c.measured)
            state.TimeChecks = checksThatMeasureTheTimeOff();
        const double offBefore = state.TimeChecks.offMs;
        clock.tickCount = static_cast<std::uint32_t>(c.uptimeMs);
        state.LastPostTime =
            localNow() - static_cast<double>(c.uptimeMs + c.lastPostBeforeBootMs) / msPerDay;
        const std::int64_t before = clock.utcMs;
        tick();
        ASSERT_EQ(clock.setCalls.size(), c.firstTickMovesMs ? 1u : 0u);
        if (c.firstTickMovesMs) {
            EXPECT_EQ(clock.utcMs - before, *c.firstTickMovesMs);
        }
        EXPECT_NEAR(state.TimeChecks.offMs - offBefore, c.timeOffMs, 0.01);
        EXPECT_TRUE(host.questions.empty());
        clock.setCalls.clear();
    }
}

// The ticks that run while the first tick's question is open reckon nothing again: the year
// off is counted once and caught up once, whatever the answer.
TEST_F(CorrectionTick, TicksNestedInTheStartsQuestionPostNothing) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        state = CorrectionState{};
        host.questions.clear();
        host.moveAnswer = yes;
        clock.setCalls.clear();
        state.AppliedTweak = 1000.0 / 72;
        state.TimeChecks = checksThatMeasureTheTimeOff();
        const double offBefore = state.TimeChecks.offMs;
        clock.tickCount = 2 * minute;
        // A year off: 27.78 x 26,280 intervals, 730 s, asks first.
        state.LastPostTime = localNow() - 365.0 - 2.0 / 1440;
        int nested = 0;
        bool inBox = false;
        host.whileMessageShown = [&] {
            if (inBox)
                return; // a box of a nested tick: answered at once
            inBox = true;
            for (int i = 0; i < 3; ++i, ++nested)
                nextTick();
            inBox = false;
        };
        tick();
        host.whileMessageShown = nullptr;
        EXPECT_EQ(nested, 3);
        EXPECT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(clock.setCalls.size(), yes ? 1u : 0u);
        EXPECT_NEAR(state.TimeChecks.offMs - offBefore, 365.0 * msPerDay, 1.0);
    }
}

// A gap between ticks is a sleep: counted as time off, and made up at the rate while off once
// it is measured, at the rate in force until then.
TEST_F(CorrectionTick, ASleepIsMadeUpAtTheRateWhileOff) {
    for (const bool measured : {true, false}) {
        SCOPED_TRACE(measured);
        state = CorrectionState{};
        state.AppliedTweak = 1000.0 / 72;
        state.FirstTick = false;
        if (measured)
            state.TimeChecks = checksThatMeasureTheTimeOff();
        const double offBefore = state.TimeChecks.offMs;
        clock.tickCount = 10 * hour;
        state.LastPostTick = state.CoveredTick = state.LastSeenTick = clock.tickCount;
        for (int i = 0; i < 600; ++i)
            nextTick();
        clock.advance(8 * hour + second); // asleep
        const std::int64_t before = clock.utcMs;
        tick();
        ASSERT_EQ(clock.setCalls.size(), 1u);
        clock.setCalls.clear();
        // Asleep 8 h, running 10 min and a second:
        // 27.78 x 24 + 13.89 x 0.5008, or 13.89 x 24.5008.
        EXPECT_EQ(clock.utcMs - before, measured ? 674 : 340);
        EXPECT_DOUBLE_EQ(state.TimeChecks.offMs - offBefore, measured ? 8.0 * hour : 0.0);
    }
}

// A move beyond ten minutes, or a catch-up from a "Last date/time" that is no posting of this
// program's, asks first; No skips it, counting from now. A move beyond a week is only skipped.
TEST_F(CorrectionTick, ALargeMoveOrAStrangeLastPostingAsksFirst) {
    struct Case {
        const char* what;
        double rate;
        double lastPostDaysAgo;
        bool asks, skippedWithMessage;
    };
    const Case cases[] = {
        {"a day's catch-up", 100, 1, false, false},
        {"a catch-up of 18 minutes", 5000, 3, true, false},
        {"a last posting 50 years ago, before the first release", 100, 50 * 365.25, true, false},
        {"a last posting two hours ahead", 100, -2.0 / 24, true, false},
        {"a last posting ten minutes ahead", 100, -10.0 / 1440, false, false},
        {"a catch-up of 8.3 days", 5000, 2000, false, true},
    };
    for (const Case& c : cases) {
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (yes ? ", Yes" : ", No"));
            state = CorrectionState{};
            host.questions.clear();
            host.skipped.clear();
            host.recordedPostTimes.clear();
            host.moveAnswer = yes;
            clock.setCalls.clear();
            clock.tickCount = 2 * hour;
            state.AppliedTweak = c.rate;
            state.LastPostTime = localNow() - c.lastPostDaysAgo;
            tick();
            EXPECT_EQ(host.questions.size(), c.asks ? 1u : 0u);
            EXPECT_EQ(host.skipped.size(), c.skippedWithMessage ? 1u : 0u);
            const bool moves = !c.skippedWithMessage && (!c.asks || yes);
            EXPECT_EQ(clock.setCalls.size(), moves ? 1u : 0u);
            // Made or skipped, the posting is recorded and nothing more is owed.
            EXPECT_EQ(host.recordedPostTimes.size(), 1u);
            const std::int64_t before = clock.utcMs;
            tickUntilPosted();
            EXPECT_EQ(clock.utcMs - before,
                      20 * minute + second + std::llround(c.rate * 1201 / 1200));
        }
    }
}

TEST_F(CorrectionTick, TheQuestionSaysHowMuchAndWhy) {
    clock.tickCount = 2 * hour;
    state.AppliedTweak = 100;
    state.LastPostTime = systemTimeToDateTime(makeTime(1977, 3, 5, 9, 5, 7));
    tick();
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0],
              "Horavell would move the clock forward by 36.5 hours to make up for the time since "
              "its last posting, on 1977-03-05 at 09:05:07, a date before Horavell's first "
              "release. Move the clock?\n\nNo skips it: the clock stays as it is, and the "
              "corrections count from now.");
}

} // namespace
} // namespace horavell
