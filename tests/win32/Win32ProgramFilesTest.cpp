#include "platform/win32/Win32ProgramFiles.h"

#include "platform/win32/Win32OsVersion.h"

#include <gtest/gtest.h>

namespace horavell {
namespace {

TEST(Win32ProgramFiles, TheRunningProgramAndItsFolder) {
    Win32ProgramFiles files;
    const std::string path = files.programFilePath();
    // A full path with a drive: "C:\...\win32_port_tests.exe".
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    EXPECT_EQ(path.substr(path.find_last_of(files.directorySeparators()) + 1),
              "win32_port_tests.exe");
    EXPECT_EQ(files.settingsDirectory("C:\\Tools\\"), "C:\\Tools\\");
}

TEST(Win32OsVersion, HasANotificationArea) {
    EXPECT_GE(Win32OsVersion().majorVersion(), 4u);
}

} // namespace
} // namespace horavell
