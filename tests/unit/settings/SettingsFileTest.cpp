#include "settings/SettingsFile.h"

#include "core/Errors.h"
#include "tests/support/FakeProfileStore.h"

#include <string>

#include <gtest/gtest.h>

namespace horavell {
namespace {

const std::string Ini = "C:\\Tools\\Horavell.ini";

TEST(SettingsFileTest, ReadsEachKindWithItsDefaultWhereTheKeyIsMissing) {
    test::FakeProfileStore store;
    SettingsFile file(store, Ini);
    EXPECT_EQ(file.readString("Options", "Display Hints", "none"), "none");
    EXPECT_EQ(file.readInteger("Calib. Dlg", "Period", 1), 1);
    EXPECT_TRUE(file.readFlag("Options", "Display Hints", true));
    EXPECT_EQ(file.readReal("DateTime", "Tweak millisecs", 0.0, '.'), 0.0);

    store.put(Ini, "Options", "Display Hints", "0");
    store.put(Ini, "Calib. Dlg", "Period", "oops");
    store.put(Ini, "DateTime", "Tweak millisecs", "12,7");
    EXPECT_EQ(file.readString("options", "display hints", "none"), "0");
    EXPECT_FALSE(file.readFlag("Options", "Display Hints", true));
    EXPECT_EQ(file.readInteger("Calib. Dlg", "Period", 1), 1);
    EXPECT_EQ(file.readReal("DateTime", "Tweak millisecs", 0.0, ','), 12.7);

    // A key that is there but empty is not a missing one: it is not a number.
    store.put(Ini, "DateTime", "Tweak millisecs", "");
    EXPECT_THROW(file.readReal("DateTime", "Tweak millisecs", 0.0, '.'), EConvertError);
}

// A save's keys reach the store together, at the commit, in one write of the file.
TEST(SettingsFileTest, CommitsASavesKeysInOneWriteAndReportsAFailureWithTheFullPath) {
    test::FakeProfileStore store;
    store.put(Ini, "Time checks", "Check 9 PC time", "1");
    SettingsFile file(store, Ini);
    file.writeString("A", "text", "x y");
    file.writeInteger("A", "integer", -5000);
    file.writeFlag("A", "flag", true);
    file.writeReal("A", "real", 12.7, ',');
    file.writeSection("Time checks", {{"Count", "0"}});
    EXPECT_EQ(store.commits, 0);
    EXPECT_EQ(file.readString("A", "text", "none"), "none");

    file.commit();
    EXPECT_EQ(store.commits, 1);
    EXPECT_EQ(store.writes, (std::vector<test::FakeProfileStore::Write>{
                                {Ini, "A", "text", "x y"},
                                {Ini, "A", "integer", "-5000"},
                                {Ini, "A", "flag", "1"},
                                {Ini, "A", "real", "12,7"},
                                {Ini, "Time checks", "Count", "0"},
                            }));
    EXPECT_EQ(file.readSection("Time checks"), (std::vector<ProfileEntry>{{"Count", "0"}}));
    file.commit();
    EXPECT_EQ(store.commits, 1) << "a save with nothing to write does not touch the file";

    store.readOnly.insert(Ini);
    file.writeFlag("A", "flag", false);
    try {
        file.commit();
        FAIL() << "the write went through";
    } catch (const EIniFileException& error) {
        EXPECT_STREQ(error.what(), "Unable to write to C:\\Tools\\Horavell.ini");
    }
    EXPECT_EQ(store.get(Ini, "A", "flag"), "1");
    store.readOnly.clear();
    file.commit();
    EXPECT_EQ(store.commits, 2) << "the failed save's keys are not written again";
}

} // namespace
} // namespace horavell
