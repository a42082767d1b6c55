#include "platform/linux/LinuxProgramFiles.h"

#include "tests/support/NamedCases.h"

#include <cstdlib>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace horavell {
namespace {

// Sets an environment variable for the test's lifetime (nothing: unset) and restores it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(m_old); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(m_name, value->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

struct DirectoryCase {
    std::optional<std::string> configHome;
    std::optional<std::string> home;
    std::string expected; // "@passwd" stands for the user's home in the password database
};

std::ostream& operator<<(std::ostream& out, const DirectoryCase& row) {
    const auto shown = [](const std::optional<std::string>& value) {
        return value ? test::shownText(*value) : std::string("unset");
    };
    return out << "XDG_CONFIG_HOME " << shown(row.configHome) << " HOME " << shown(row.home);
}

class SettingsDirectoryTest : public testing::TestWithParam<DirectoryCase> {};

TEST_P(SettingsDirectoryTest, FollowsTheXdgRules) {
    const DirectoryCase& c = GetParam();
    ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
    ScopedVariable home("HOME", c.home);
    std::string expected = c.expected;
    if (expected.rfind("@passwd", 0) == 0) {
        const passwd* entry = ::getpwuid(::geteuid());
        ASSERT_NE(entry, nullptr);
        expected.replace(0, 7, entry->pw_dir);
    }
    EXPECT_EQ(LinuxProgramFiles().settingsDirectory("/usr/bin/"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, SettingsDirectoryTest,
    testing::Values(DirectoryCase{"/home/ann/.cfg", "/home/ann", "/home/ann/.cfg/horavell/"},
                    DirectoryCase{"/home/ann/.cfg//", "/home/ann", "/home/ann/.cfg/horavell/"},
                    DirectoryCase{std::nullopt, "/home/ann", "/home/ann/.config/horavell/"},
                    DirectoryCase{"", "/home/ann/", "/home/ann/.config/horavell/"},
                    DirectoryCase{"relative/cfg", "/home/ann", "/home/ann/.config/horavell/"},
                    DirectoryCase{std::nullopt, std::nullopt, "@passwd/.config/horavell/"},
                    DirectoryCase{std::nullopt, "not/absolute", "@passwd/.config/horavell/"}));

TEST(LinuxProgramFilesTest, NamesTheRunningProgramWithSlashAsSeparator) {
    LinuxProgramFiles files;
    const std::string program = files.programFilePath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "linux_files_tests");
    struct stat status {};
    EXPECT_EQ(::stat(program.c_str(), &status), 0);
    EXPECT_EQ(files.directorySeparators(), "/");
}

} // namespace
} // namespace horavell
