#include "settings/TimeChecksSection.h"

#include "core/Errors.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLocale.h"
#include "tests/support/FakeProfileStore.h"
#include "tests/support/FakeSettingsHost.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

using test::FakeProfileStore;
using Write = FakeProfileStore::Write;

const std::string Ini = "C:\\Tools\\Horavell.ini";
constexpr std::int64_t Day = 86'400'000;
// 5 March 2024, 08:05:07.250 local time, in ms since 30 December 1899.
constexpr std::int64_t March5 = 45'356 * Day + 29'107'250;

const TimeCheckLog TwoChecks{{{March5 + 4'100, March5, 0.0, 0.0},
                              {March5 + 2 * Day - 1'750, March5 + 2 * Day, 1'000.0, 28'800'000.5}},
                             1'041.5,
                             57'600'000.0,
                             1'500.25};

// The section as TwoChecks writes it with "," as the decimal mark.
const std::vector<Write> TwoChecksWrites = {
    {Ini, "Time checks", "Check 1 PC time", "45356,3369369213"},
    {Ini, "Time checks", "Check 1 true time", "45356,3368894676"},
    {Ini, "Time checks", "Check 1 posted millisecs", "0"},
    {Ini, "Time checks", "Check 1 off millisecs", "0"},
    {Ini, "Time checks", "Check 2 PC time", "45358,336869213"},
    {Ini, "Time checks", "Check 2 true time", "45358,3368894676"},
    {Ini, "Time checks", "Check 2 posted millisecs", "1000"},
    {Ini, "Time checks", "Check 2 off millisecs", "28800000,5"},
    {Ini, "Time checks", "Count", "2"},
    {Ini, "Time checks", "Posted millisecs", "1041,5"},
    {Ini, "Time checks", "Off millisecs", "57600000"},
    {Ini, "Time checks", "Off posted millisecs", "1500,25"},
};

struct Program {
    Program() { state.ProgramDir = "C:\\Tools\\"; }
    void put(const std::string& key, const std::string& value) {
        store.put(Ini, "Time checks", key, value);
    }

    FakeProfileStore store;
    test::FakeProgramFiles files;
    CorrectionState state;
    test::FakeSettingsHost host{state};
    Settings settings{store, files};
};

// Written in the file's number forms and read back to the millisecond, under either mark.
TEST(TimeChecksSectionTest, WritesTheChecksAndReadsThemBackExactly) {
    Program run;
    run.host.settings.decimalSeparator = ',';
    run.state.TimeChecks = TwoChecks;
    run.settings.SaveTimeChecks(run.state, run.host);
    EXPECT_EQ(run.store.writes, TwoChecksWrites);

    for (const char separator : {',', '.'}) {
        SettingsFile file(run.store, Ini);
        EXPECT_EQ(readTimeChecks(file, separator), TwoChecks) << separator;
    }
}

// A time server's check keeps its precision and its server; the server the user named and the
// daily check are kept beside the checks; a check read by hand writes no more keys than before.
TEST(TimeChecksSectionTest, KeepsTheServersChecksAndTheUsersServer) {
    Program run;
    TimeCheckLog log = TwoChecks;
    log.checks[1].errorMs = 12.25;
    log.checks[1].server = "ntp.example.org:10123";
    log.server = "ntp.example.org:10123";
    log.dailyServerCheck = true;
    run.state.TimeChecks = log;
    run.settings.SaveTimeChecks(run.state, run.host);
    EXPECT_EQ(run.store.get(Ini, "Time checks", "Check 2 error millisecs"), "12.25");
    EXPECT_EQ(run.store.get(Ini, "Time checks", "Check 2 server"), "ntp.example.org:10123");
    EXPECT_EQ(run.store.get(Ini, "Time checks", "Check 1 error millisecs"), std::nullopt);
    EXPECT_EQ(run.store.get(Ini, "Time checks", "Server"), "ntp.example.org:10123");
    EXPECT_EQ(run.store.get(Ini, "Time checks", "Daily server check"), "1");
    SettingsFile file(run.store, Ini);
    EXPECT_EQ(readTimeChecks(file, '.'), log);
}

TEST(TimeChecksSectionTest, AFileWithoutTheSectionHasNoChecksAndGetsNone) {
    Program run;
    run.store.put(Ini, "DateTime", "Tweak millisecs", "12.7");
    run.settings.LoadSettings(run.state, run.host);
    EXPECT_EQ(run.state.TimeChecks, TimeCheckLog{});
    EXPECT_EQ(run.settings.timeChecksError(), "");

    test::FakeClock clock;
    run.store.writes.clear();
    run.settings.RecordPostTime(run.state, run.host, clock);
    run.settings.SaveSettings(run.state, run.host);
    for (const Write& write : run.store.writes)
        EXPECT_NE(write.section, "Time checks") << write.key;
}

struct BadEntry {
    std::string key, value;
    std::string message;
};

// A damaged section gives the file's usual error and leaves the checks empty; nothing the
// program writes by itself replaces it (a posting's record, a save at close), and the other
// keys load as usual. Noting a check is the user's new value for the whole section.
TEST(TimeChecksSectionTest, BadEntriesGiveTheUsualErrorAndLoseNothing) {
    const BadEntry cases[] = {
        {"Count", "two", "'two' is not a valid integer value"},
        {"Count", "-1", "'-1' is not a valid integer value"},
        {"Check 2 true time", "45358.33x", "'45358.33x' is not a valid floating point value"},
        {"Check 2 PC time", "", "'' is not a valid floating point value"},
        {"Count", "3", "'' is not a valid floating point value"}, // no third check
        {"Check 1 posted millisecs", "1e400", "Floating point overflow"},
        {"Posted millisecs", "x", "'x' is not a valid floating point value"},
        {"Check 1 error millisecs", "0", "'0' is not a valid error"},
        {"Check 2 server", "ntp\x01.example", "'ntp\x01.example' is not a valid time server"},
        {"Server", std::string(261, 'n'),
         "'" + std::string(261, 'n') + "' is not a valid time server"},
    };
    for (const BadEntry& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        Program run;
        run.state.TimeChecks = TwoChecks;
        run.settings.SaveTimeChecks(run.state, run.host);
        run.state.TimeChecks = {};
        run.store.put(Ini, "DateTime", "Tweak millisecs", "12.7");
        run.put(c.key, c.value);

        try {
            run.settings.LoadSettings(run.state, run.host);
            ADD_FAILURE() << "the load went through";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(run.settings.timeChecksError(), c.message);
        EXPECT_EQ(run.state.AppliedTweak, 12.7);
        EXPECT_TRUE(run.state.TimeChecks.checks.empty());
        EXPECT_TRUE(run.host.displayHints);

        test::FakeClock clock;
        run.store.writes.clear();
        run.state.TimeChecks.postedMs = 5.0;
        run.settings.RecordPostTime(run.state, run.host, clock);
        run.settings.SaveSettings(run.state, run.host);
        for (const Write& write : run.store.writes)
            EXPECT_NE(write.section, "Time checks") << write.key;
        EXPECT_EQ(run.store.get(Ini, "Time checks", c.key), c.value);

        run.state.TimeChecks.checks = {TwoChecks.checks[0]};
        run.settings.SaveTimeChecks(run.state, run.host);
        EXPECT_EQ(run.settings.timeChecksError(), "");
        EXPECT_EQ(run.store.get(Ini, "Time checks", "Count"), "1");
    }
}

// The section does not depend on the keys before it: a damaged rate still loads the checks.
TEST(TimeChecksSectionTest, IsReadAlsoWhenAnEarlierKeyFails) {
    Program run;
    run.state.TimeChecks = TwoChecks;
    run.settings.SaveTimeChecks(run.state, run.host);
    run.state.TimeChecks = {};
    run.store.put(Ini, "DateTime", "Tweak millisecs", "");

    EXPECT_THROW(run.settings.LoadSettings(run.state, run.host), EConvertError);
    EXPECT_EQ(run.state.TimeChecks, TwoChecks);
    EXPECT_EQ(run.settings.timeChecksError(), "");
}

// While there are checks, each posting's record writes the sum of the corrections posted and of
// the time off.
TEST(TimeChecksSectionTest, ThePostingsRecordWritesThePostedSumWhileThereAreChecks) {
    Program run;
    run.state.TimeChecks = TwoChecks;
    run.settings.SaveTimeChecks(run.state, run.host);
    run.settings.LoadSettings(run.state, run.host);
    test::FakeClock clock;
    clock.setUtc(test::makeTime(2024, 3, 5, 8, 5, 7, 250));
    run.state.TimeChecks.postedMs = 1055.5;
    run.store.writes.clear();

    run.settings.RecordPostTime(run.state, run.host, clock);
    EXPECT_EQ(run.store.writes,
              (std::vector<Write>{{Ini, "DateTime", "Last date/time", "45356.3368894676"},
                                  {Ini, "Time checks", "Posted millisecs", "1055.5"},
                                  {Ini, "Time checks", "Off millisecs", "57600000"},
                                  {Ini, "Time checks", "Off posted millisecs", "1500.25"}}));
}

// A file written before the time off was kept reads as no time off.
TEST(TimeChecksSectionTest, ChecksWithoutTimeOffReadAsNone) {
    Program run;
    for (const Write& write : TwoChecksWrites)
        if (write.key.find("off millisecs") == std::string::npos &&
            write.key.find("Off millisecs") == std::string::npos)
            run.put(write.key, write.value);
    run.host.settings.decimalSeparator = ',';
    run.settings.LoadSettings(run.state, run.host);
    ASSERT_EQ(run.state.TimeChecks.checks.size(), 2u);
    EXPECT_EQ(run.state.TimeChecks.checks[1].offMs, 0.0);
    EXPECT_EQ(run.state.TimeChecks.offMs, 0.0);
    EXPECT_EQ(run.state.TimeChecks.checks[1].postedMs, 1'000.0);
}

} // namespace
} // namespace horavell
