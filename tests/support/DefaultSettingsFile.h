#pragma once

#include "tests/support/FakeProfileStore.h"

#include <string>
#include <vector>

namespace horavell::test {

// What the first save of a run that found no settings file writes to the file at `path`: every
// key but "Last date/time" at its default, in the order the save writes them.
inline std::vector<FakeProfileStore::Write> defaultSettingsWrites(const std::string& path) {
    return {
        {path, "DateTime", "Tweak millisecs", "0"}, {path, "Calib. Dlg", "Loses/Gains", "1"},
        {path, "Calib. Dlg", "Drift", "0"},         {path, "Calib. Dlg", "Secs/Mins", "1"},
        {path, "Calib. Dlg", "Period", "1"},        {path, "Calib. Dlg", "Days/Weeks", "1"},
        {path, "Options", "Auto Closedown", "0"},   {path, "Options", "Minimize on Run", "0"},
        {path, "Options", "Display Hints", "1"},
    };
}

} // namespace horavell::test
