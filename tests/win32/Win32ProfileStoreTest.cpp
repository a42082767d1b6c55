#include "platform/win32/Win32ProfileStore.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <windows.h>

namespace horavell {
namespace {

// A settings file of its own in the temporary folder, read and written by Wine's profile-string
// functions.
class Win32ProfileStoreTest : public testing::Test {
protected:
    void SetUp() override {
        char folder[MAX_PATH] = {};
        char file[MAX_PATH] = {};
        ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
        ASSERT_NE(GetTempFileNameA(folder, "hvl", 0, file), 0u);
        path = file;
        DeleteFileA(path.c_str());
    }
    void TearDown() override { DeleteFileA(path.c_str()); }
    void writeFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string fileText() {
        std::stringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }

    bool writeKey(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
        return store.write(file, {ProfileKeyChange{section, key, value}});
    }

    Win32ProfileStore store;
    std::string path;
};

TEST_F(Win32ProfileStoreTest, MissingFileSectionOrKeyReadsAsNothing) {
    EXPECT_EQ(store.readString(path, "DateTime", "Tweak millisecs"), std::nullopt);
    writeFile("[DateTime]\r\nTweak millisecs=12.7\r\n");
    EXPECT_EQ(store.readString(path, "Options", "Tweak millisecs"), std::nullopt);
    EXPECT_EQ(store.readString(path, "DateTime", "Last date/time"), std::nullopt);
}

TEST_F(Win32ProfileStoreTest, ValuesAsTheFileHoldsThem) {
    writeFile("[DateTime]\r\nTweak millisecs=\r\nLast date/time =  45356.3368894676  \r\n"
              "[Calib. Dlg]\r\nDrift=0x1F\r\n[Options]\r\nAuto Closedown=0\r\nDisplay Hints=1\r\n");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"DateTime", "Tweak millisecs", ""}, // empty, but there
        {"DateTime", "Last date/time", "45356.3368894676"},
        {"datetime", "LAST DATE/TIME", "45356.3368894676"},
        {"Calib. Dlg", "Drift", "0x1F"},
        // values that are also what the store asks for as defaults
        {"Options", "Auto Closedown", "0"},
        {"Options", "Display Hints", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.readString(path, c.section, c.key), c.value) << c.section << '/' << c.key;
}

TEST_F(Win32ProfileStoreTest, LongValuesAreCutAt1023Characters) {
    writeFile("[DateTime]\r\nTweak millisecs=" + std::string(1500, '7') + "\r\n");
    EXPECT_EQ(store.readString(path, "DateTime", "Tweak millisecs"), std::string(1023, '7'));
}

TEST_F(Win32ProfileStoreTest, WritesCreateReplaceAndKeepOtherLines) {
    ASSERT_TRUE(writeKey(path, "DateTime", "Tweak millisecs", "69"));
    ASSERT_TRUE(writeKey(path, "Options", "Display Hints", "1"));
    ASSERT_TRUE(writeKey(path, "DateTime", "Tweak millisecs", "-5000"));
    EXPECT_EQ(store.readString(path, "DateTime", "Tweak millisecs"), "-5000");
    EXPECT_EQ(store.readString(path, "Options", "Display Hints"), "1");
    const std::string text = fileText();
    EXPECT_NE(text.find("[DateTime]"), std::string::npos) << text;
    EXPECT_EQ(text.find("69"), std::string::npos) << text;
}

// A section written whole loses the keys it no longer has and leaves the other sections alone,
// also where it is larger than one WritePrivateProfileSectionA takes.
TEST_F(Win32ProfileStoreTest, ASectionWrittenWholeReplacesItsKeys) {
    writeFile("[Time checks]\r\nCount=3\r\nCheck 3 PC time=1\r\n[Options]\r\nDisplay Hints=0\r\n");
    ASSERT_TRUE(store.write(
        path, {ProfileSectionChange{"Time checks", {{"Count", "1"}, {"Check 1 PC time", "2"}}},
               ProfileKeyChange{"Options", "Auto Closedown", "1"}}));
    EXPECT_EQ(store.readSection(path, "time checks"),
              (std::vector<ProfileEntry>{{"Count", "1"}, {"Check 1 PC time", "2"}}));
    EXPECT_EQ(store.readString(path, "Options", "Display Hints"), "0");
    EXPECT_EQ(store.readString(path, "Options", "Auto Closedown"), "1");

    std::vector<ProfileEntry> many;
    for (int n = 1; n <= 3000; ++n)
        many.push_back({"Check " + std::to_string(n) + " PC time", "46086.3368894676"});
    ASSERT_TRUE(store.write(path, {ProfileSectionChange{"Time checks", many}}));
    EXPECT_EQ(store.readSection(path, "Time checks").size(), 3001u) << "Count stays";
    EXPECT_EQ(store.readString(path, "Time checks", "Check 3000 PC time"), "46086.3368894676");
    EXPECT_EQ(store.readSection(path, "Nothing"), std::vector<ProfileEntry>{});
}

// (A read-only file would not do: the tests may run as root, whom Wine lets write it.)
TEST_F(Win32ProfileStoreTest, WriteThatCannotBeMadeFails) {
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    EXPECT_FALSE(writeKey(path, "DateTime", "Tweak millisecs", "2"));
    RemoveDirectoryA(path.c_str());
}

} // namespace
} // namespace horavell
