#pragma once

#include "ports/ProgramFilesPort.h"

namespace horavell {

// The program file as GetModuleFileNameA reports it; the settings file lies beside it.
class Win32ProgramFiles : public ProgramFilesPort {
public:
    // Empty when the system does not give the path.
    std::string programFilePath() override;
    std::string directorySeparators() override;
    std::string settingsDirectory(const std::string& programDir) override;
};

} // namespace horavell
