#include "settings/Settings.h"

#include "core/Errors.h"
#include "tests/support/CalibrationEntries.h"
#include "tests/support/DefaultSettingsFile.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLocale.h"
#include "tests/support/FakeProfileStore.h"
#include "tests/support/FakeSettingsHost.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

using test::FakeProfileStore;
using Write = FakeProfileStore::Write;

const std::string Ini = "C:\\Tools\\Horavell.ini";

// The main window's settings as one run of the program holds them, over a settings file in
// C:\Tools\ held in memory.
struct Program {
    Program() { state.ProgramDir = "C:\\Tools\\"; }

    void put(const std::string& section, const std::string& key, const std::string& value) {
        store.put(Ini, section, key, value);
    }
    // Loads, expecting the load to stop with `message`.
    void loadFails(const std::string& message) {
        try {
            settings.LoadSettings(state, host);
            ADD_FAILURE() << "the load went through";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    std::vector<Write> save() {
        store.writes.clear();
        settings.SaveSettings(state, host);
        return store.writes;
    }

    FakeProfileStore store;
    test::FakeProgramFiles files;
    CorrectionState state;
    test::FakeSettingsHost host{state};
    Settings settings{store, files};
};

class SettingsTest : public testing::Test, protected Program {};

const std::vector<Write> DefaultFile = test::defaultSettingsWrites(Ini);

TEST_F(SettingsTest, WithoutAFileLoadsTheDefaultsAndTheFirstSaveWritesTheNineKeys) {
    settings.LoadSettings(state, host);

    EXPECT_EQ(state.LastPostTime, 0.0);
    EXPECT_EQ(state.AppliedTweak, 0.0);
    EXPECT_EQ(host.position, 0);
    EXPECT_EQ(host.sliderChanges, 0);
    EXPECT_EQ(test::calibrationOf(state), test::DefaultCalibration);
    EXPECT_FALSE(host.autoClosedown);
    EXPECT_FALSE(host.minimizeOnRun);
    EXPECT_TRUE(host.displayHints);
    EXPECT_TRUE(host.showHint);
    EXPECT_TRUE(host.hintColorIsWindowBackground);
    EXPECT_EQ(host.hintPause, 1200);
    EXPECT_FALSE(store.exists(Ini));

    EXPECT_EQ(save(), DefaultFile);
}

TEST(SettingsRateTest, PutsTheStoredRateExactlyOnTheSliderAndSavesIt) {
    struct Case {
        std::string stored;
        char separator;
        double applied;
        std::int32_t position;
    };
    for (const Case& c :
         {Case{"12.7", '.', 12.7, 13}, Case{"12,7", ',', 12.7, 13}, Case{"10000", '.', 10000, 5000},
          Case{"-69", '.', -69, -69}, Case{"1E-5", '.', 1e-5, 0}}) {
        Program run;
        run.host.settings.decimalSeparator = c.separator;
        run.put("DateTime", "Tweak millisecs", c.stored);

        run.settings.LoadSettings(run.state, run.host);
        EXPECT_EQ(run.state.AppliedTweak, c.applied) << c.stored;
        EXPECT_EQ(run.host.position, c.position) << c.stored;
        EXPECT_EQ(run.state.SliderTweak, c.applied) << c.stored;

        EXPECT_EQ(run.save().front(), (Write{Ini, "DateTime", "Tweak millisecs", c.stored}));
    }
}

// Integers and flags that are not valid read as their defaults, without a message.
TEST(SettingsValueTest, ReadsIntegersAndFlagsByTheIntegerRule) {
    struct Case {
        std::string section, key, stored;
        std::function<std::int32_t(Program&)> loaded;
        std::int32_t expected;
    };
    const auto drift = [](Program& run) { return run.state.CalibDrift; };
    const auto period = [](Program& run) { return run.state.CalibPeriod; };
    const auto hints = [](Program& run) {
        return std::int32_t{run.host.displayHints && run.host.showHint};
    };
    const auto closedown = [](Program& run) { return std::int32_t{run.host.autoClosedown}; };
    const auto loses = [](Program& run) { return std::int32_t{run.state.CalibLoses}; };
    const std::vector<Case> cases = {
        {"Calib. Dlg", "Drift", "0x1F", drift, 31},
        {"Calib. Dlg", "Drift", "$1f", drift, 31},
        {"Calib. Dlg", "Drift", "0x", drift, 0},
        {"Calib. Dlg", "Drift", "12abc", drift, 0},
        {"Calib. Dlg", "Drift", "-2147483648", drift, std::numeric_limits<std::int32_t>::min()},
        {"Calib. Dlg", "Drift", "2147483648", drift, 0},
        {"Calib. Dlg", "Drift", "$FFFFFFFF", drift, -1},
        {"Calib. Dlg", "Drift", "-7", drift, -7},
        {"Calib. Dlg", "Period", "0", period, 0},
        {"Calib. Dlg", "Period", "", period, 1},
        {"Calib. Dlg", "Loses/Gains", "0", loses, 0},
        {"Calib. Dlg", "Loses/Gains", "no", loses, 1},
        {"Options", "Display Hints", "2", hints, 1},
        {"Options", "Display Hints", "yes", hints, 1},
        {"Options", "Display Hints", "0", hints, 0},
        {"Options", "Auto Closedown", "true", closedown, 0},
        {"Options", "Auto Closedown", "1", closedown, 1},
    };
    for (const Case& c : cases) {
        Program run;
        run.put(c.section, c.key, c.stored);
        run.settings.LoadSettings(run.state, run.host);
        EXPECT_EQ(c.loaded(run), c.expected) << c.key << "=" << c.stored;
    }
}

// A real that is not a number stops the load at its key: what came before stands, the rest
// keeps the values it held before the load.
TEST(SettingsLoadTest, StopsTheLoadAtARealThatIsNotANumber) {
    struct Case {
        std::string lastPost, tweak;
        std::string message;
        double lastPostTime;
    };
    for (const Case& c : {
             Case{"45356.33688,94676", "12.7",
                  "'45356.33688,94676' is not a valid floating point value", 0.0},
             Case{"45356.3368894676", "", "'' is not a valid floating point value",
                  45356.3368894676},
             Case{"1", "1e400", "Floating point overflow", 1.0},
         }) {
        Program run;
        run.put("DateTime", "Last date/time", c.lastPost);
        run.put("DateTime", "Tweak millisecs", c.tweak);
        run.put("Calib. Dlg", "Drift", "31");
        run.put("Options", "Display Hints", "1");

        run.loadFails(c.message);
        EXPECT_EQ(run.state.LastPostTime, c.lastPostTime) << c.message;
        EXPECT_EQ(run.state.AppliedTweak, 0.0);
        EXPECT_EQ(run.state.CalibDrift, 0);
        EXPECT_EQ(run.host.sliderChanges, 0);
        EXPECT_FALSE(run.host.displayHints);
        EXPECT_FALSE(run.host.showHint);
        EXPECT_FALSE(run.host.hintColorIsWindowBackground);
        EXPECT_EQ(run.host.hintPause, 500);
    }
}

TEST_F(SettingsTest, ReadsARealWrittenWithTheOtherDecimalMark) {
    host.settings.decimalSeparator = ',';
    put("DateTime", "Last date/time", "45356.3368894676");
    settings.LoadSettings(state, host);
    EXPECT_EQ(state.LastPostTime, 45356.3368894676);
}

// A rate beyond an hour a day is no clock's drift: the load stops there as at a text that is not
// a number, and the stored text stays until the user gives a rate.
TEST(SettingsLoadTest, RefusesARateBeyondTheLargest) {
    struct Case {
        std::string stored;
        bool loads;
    };
    for (const Case& c : {Case{"50000", true}, Case{"-50000", true}, Case{"50000.001", false},
                          Case{"1e9", false}, Case{"-1E10", false}}) {
        Program run;
        run.put("DateTime", "Tweak millisecs", c.stored);
        run.put("Calib. Dlg", "Drift", "31");
        if (c.loads) {
            run.settings.LoadSettings(run.state, run.host);
            EXPECT_EQ(run.state.CalibDrift, 31) << c.stored;
            continue;
        }
        run.loadFails("'" + c.stored + "' is beyond the largest rate, 50000 ms");
        EXPECT_EQ(run.state.AppliedTweak, 0.0) << c.stored;
        EXPECT_EQ(run.host.sliderChanges, 0) << c.stored;
        EXPECT_EQ(run.state.CalibDrift, 0) << c.stored;
        EXPECT_EQ(run.save(), std::vector<Write>{}) << c.stored;
        EXPECT_EQ(run.store.get(Ini, "DateTime", "Tweak millisecs"), c.stored);
    }
}

TEST_F(SettingsTest, AfterAFailedLoadSavesOnlyTheValuesTheUserGave) {
    put("DateTime", "Last date/time", "damaged");
    put("DateTime", "Tweak millisecs", "12.7");
    put("Calib. Dlg", "Drift", "31");
    put("Options", "Minimize on Run", "1");
    loadFails("'damaged' is not a valid floating point value");

    EXPECT_EQ(save(), std::vector<Write>{});

    // A calibration entered, an option switched off and on again, a rate of 0 applied with OK.
    state.CalibDrift = 5;
    state.CalibPeriod = 1;
    host.minimizeOnRun = false;
    settings.noteUserChange({SettingKey::TweakMillisecs, SettingKey::MinimizeOnRun});
    EXPECT_EQ(save(), (std::vector<Write>{{Ini, "DateTime", "Tweak millisecs", "0"},
                                          {Ini, "Calib. Dlg", "Drift", "5"},
                                          {Ini, "Options", "Minimize on Run", "0"}}));
    EXPECT_EQ(store.get(Ini, "DateTime", "Last date/time"), "damaged");
}

TEST_F(SettingsTest, AKeyOnceSavedAfterAFailedLoadFollowsTheProgram) {
    put("DateTime", "Last date/time", "damaged");
    put("Calib. Dlg", "Drift", "31");
    loadFails("'damaged' is not a valid floating point value");

    store.failingKey = "Auto Closedown";
    state.CalibDrift = 5;
    host.autoClosedown = true;
    EXPECT_THROW(settings.SaveSettings(state, host), EIniFileException);
    EXPECT_EQ(store.get(Ini, "Calib. Dlg", "Drift"), "5");

    // Back at the value the load left: the file must follow, since it no longer holds the user's.
    store.failingKey.clear();
    state.CalibDrift = 0;
    EXPECT_EQ(save(), (std::vector<Write>{{Ini, "Calib. Dlg", "Drift", "0"},
                                          {Ini, "Options", "Auto Closedown", "1"}}));
}

TEST_F(SettingsTest, AFailedWriteStopsTheSaveAtItsKey) {
    settings.LoadSettings(state, host);
    store.failingKey = "Drift";
    try {
        settings.SaveSettings(state, host);
        FAIL() << "the save went through";
    } catch (const EIniFileException& error) {
        EXPECT_STREQ(error.what(), "Unable to write to C:\\Tools\\Horavell.ini");
    }
    EXPECT_EQ(store.writes, (std::vector<Write>{DefaultFile[0], DefaultFile[1]}));
}

TEST_F(SettingsTest, RecordsAFreshLocalNowAsTheLastPostTime) {
    test::FakeClock clock;
    clock.setUtc(test::makeTime(2024, 3, 5, 7, 5, 7, 250));
    clock.localOffsetMs = 3'600'000;
    host.settings.decimalSeparator = ',';

    settings.RecordPostTime(state, host, clock);
    EXPECT_EQ(store.writes,
              (std::vector<Write>{{Ini, "DateTime", "Last date/time", "45356,3368894676"}}));

    store.readOnly.insert(Ini);
    EXPECT_THROW(
        {
            try {
                settings.RecordPostTime(state, host, clock);
            } catch (const EIniFileException& error) {
                EXPECT_STREQ(error.what(), "Unable to write to C:\\Tools\\Horavell.ini");
                throw;
            }
        },
        EIniFileException);
}

// A save, a posting's record and a noted check each write the file once, so that a kill leaves
// the old settings or the new ones.
TEST_F(SettingsTest, EachOperationWritesTheFileOnce) {
    test::FakeClock clock;
    const std::function<void()> operations[] = {
        [&] { settings.SaveSettings(state, host); },
        [&] { settings.RecordPostTime(state, host, clock); },
        [&] { settings.SaveTimeChecks(state, host); },
    };
    settings.LoadSettings(state, host);
    state.TimeChecks.checks = {{1, 2, 0.0}};
    for (const auto& operation : operations) {
        store.commits = 0;
        operation();
        EXPECT_EQ(store.commits, 1);
    }
    EXPECT_EQ(store.get(Ini, "Time checks", "Posted millisecs"), "0");
}

TEST_F(SettingsTest, AddressesTheFileInThePlatformsSettingsDirectory) {
    struct ConfigDirectory : test::FakeProgramFiles {
        std::string settingsDirectory(const std::string&) override {
            return "/home/user/.config/horavell/";
        }
    } linuxFiles;
    EXPECT_EQ(settingsFilePath(files, "C:\\Tools\\"), Ini);
    EXPECT_EQ(settingsFilePath(linuxFiles, "/usr/bin/"),
              "/home/user/.config/horavell/Horavell.ini");

    Settings inConfig(store, linuxFiles);
    inConfig.LoadSettings(state, host);
    inConfig.SaveSettings(state, host);
    EXPECT_TRUE(store.exists("/home/user/.config/horavell/Horavell.ini"));
    EXPECT_FALSE(store.exists(Ini));
}

} // namespace
} // namespace horavell
