#include "platform/win32/Win32Help.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

namespace fs = std::filesystem;

// A program folder that holds the help file, the manual, both or neither.
class ProgramFolder {
public:
    ProgramFolder(bool helpFile, bool manual)
        : m_folder(fs::temp_directory_path() / ("horavell-help-" + std::to_string(++s_count))) {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "manual");
        if (helpFile)
            std::ofstream(m_folder / "Horavell.hlp") << "?_\x03";
        if (manual)
            std::ofstream(m_folder / "manual" / "index.html") << "<html></html>";
    }
    ~ProgramFolder() { fs::remove_all(m_folder); }

    std::string helpFile() const { return m_folder.string() + "\\Horavell.hlp"; }

private:
    static inline int s_count = 0;
    fs::path m_folder;
};

TEST(Win32Help, TheManualLiesInTheHelpFilesFolder) {
    EXPECT_EQ(Win32Help::manualFor("C:\\Tools\\Horavell.hlp"), "C:\\Tools\\manual\\index.html");
    EXPECT_EQ(Win32Help::manualFor("D:Horavell.hlp"), "D:manual\\index.html");
}

// What is asked of the two viewers, in order, and whether help counts as open.
TEST(Win32Help, TheHelpFileFirstThenTheManual) {
    struct Case {
        const char* what;
        bool helpFile, manual, winHelpTakes, browserTakes;
        std::vector<std::string> asked;
        bool opened;
    };
    const Case cases[] = {
        {"a help file the viewer shows", true, true, true, true, {"winhelp"}, true},
        {"a help file the viewer refuses", true, true, false, true, {"winhelp", "browser"}, true},
        {"no help file", false, true, true, true, {"browser"}, true},
        {"no help file, no browser", false, true, true, false, {"browser"}, false},
        {"neither the help file nor the manual", false, false, true, true, {}, false},
        {"the viewer refuses, no manual", true, false, false, true, {"winhelp"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramFolder folder(c.helpFile, c.manual);
        std::vector<std::string> asked;
        Win32Help help(Win32Help::Viewers{[&](const std::string& file) {
                                              EXPECT_EQ(file, folder.helpFile());
                                              asked.push_back("winhelp");
                                              return c.winHelpTakes;
                                          },
                                          [&](const std::string& document) {
                                              EXPECT_EQ(document,
                                                        Win32Help::manualFor(folder.helpFile()));
                                              asked.push_back("browser");
                                              return c.browserTakes;
                                          }});
        EXPECT_EQ(help.showContents(folder.helpFile()), c.opened);
        EXPECT_EQ(asked, c.asked);
    }
}

} // namespace
} // namespace horavell
