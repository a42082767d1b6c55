/*
 * Gives each settings key a number and its section and name in the file. The number is both the
 * row in the name table and the bit in the bitsets of Settings, so enumerators and rows must keep
 * one order.
 */
#pragma once

#include <cstddef>
#include <iterator>

namespace horavell {

// The keys of the settings file.
enum class SettingKey : std::size_t {
    LastDateTime,
    TweakMillisecs,
    LosesGains,
    Drift,
    SecsMins,
    Period,
    DaysWeeks,
    AutoClosedown,
    MinimizeOnRun,
    DisplayHints,
};
// Counted from DisplayHints, so a key added after it would be left out of the count.
inline constexpr std::size_t SettingKeyCount =
    static_cast<std::size_t>(SettingKey::DisplayHints) + 1;

struct SettingName {
    const char* section;
    const char* key;
};

// Where a key lives in the file.
constexpr SettingName settingName(SettingKey key) {
    constexpr SettingName names[] = {
        {"DateTime", "Last date/time"}, {"DateTime", "Tweak millisecs"},
        {"Calib. Dlg", "Loses/Gains"},  {"Calib. Dlg", "Drift"},
        {"Calib. Dlg", "Secs/Mins"},    {"Calib. Dlg", "Period"},
        {"Calib. Dlg", "Days/Weeks"},   {"Options", "Auto Closedown"},
        {"Options", "Minimize on Run"}, {"Options", "Display Hints"},
    };
    // Catches a missing or extra row, but not two rows swapped.
    static_assert(std::size(names) == SettingKeyCount, "one place for every key");
    return names[static_cast<std::size_t>(key)];
}

} // namespace horavell
