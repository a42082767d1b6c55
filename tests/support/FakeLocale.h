#pragma once

#include "ports/LocalePort.h"
#include "ports/ProgramFilesPort.h"

namespace horavell::test {

// Regional settings that the test sets.
class FakeLocale : public LocalePort {
public:
    LocaleSettings settings;
    LocaleSettings read() override { return settings; }
};

// A program file at a path the test chooses, with the settings beside it as on Windows.
class FakeProgramFiles : public ProgramFilesPort {
public:
    std::string path = "C:\\Tools\\clock.exe";
    std::string separators = "\\:";

    std::string programFilePath() override { return path; }
    std::string directorySeparators() override { return separators; }
    std::string settingsDirectory(const std::string& programDir) override { return programDir; }
};

} // namespace horavell::test
