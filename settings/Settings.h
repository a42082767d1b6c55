#pragma once

#include "core/Correction.h"
#include "ports/ClockPort.h"
#include "ports/LocalePort.h"
#include "ports/ProfileStore.h"
#include "ports/ProgramFilesPort.h"
#include "settings/SettingKeys.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace horavell {

class SettingsFile;

inline constexpr char SettingsFileName[] = "Horavell.ini";
// The application's hint pause once the settings are loaded.
inline constexpr std::int32_t HintPauseMs = 1200;

// The full path of the settings file for a program in `programDir`: the one place this rule
// lives.
std::string settingsFilePath(ProgramFilesPort& files, const std::string& programDir);

// What the settings operations need of the main window and the application.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // Puts `tweak` (ms per interval) on the slider MainScrollBar as the rate it shows: the slider
    // at TweakToPosition of it (clamped to the slider's range) and SliderTweak `tweak` exactly.
    // Raises EInvalidOp, changing nothing, when the position does not fit 32 bits.
    virtual void placeSliderRate(double tweak) = 0;

    // The check marks of the tray menu's AutoClosedownItm, MinimizeItm and DisplayHintsItm.
    virtual bool autoClosedownChecked() = 0;
    virtual void setAutoClosedownChecked(bool checked) = 0;
    virtual bool minimizeOnRunChecked() = 0;
    virtual void setMinimizeOnRunChecked(bool checked) = 0;
    virtual bool displayHintsChecked() = 0;
    virtual void setDisplayHintsChecked(bool checked) = 0;

    // The main window's ShowHint.
    virtual void setShowHint(bool show) = 0;
    // The application's hint colour becomes the system colour of window backgrounds.
    virtual void setHintColorToWindowBackground() = 0;
    // The application's hint pause, in milliseconds.
    virtual void setHintPause(std::int32_t ms) = 0;

    // The regional settings of the moment, whose decimal separator the reals are written with.
    virtual LocaleSettings locale() = 0;
};

// The operations on the settings file. Each opens the file afresh by its full path and raises
// its errors to the caller: EConvertError or EOverflow for a stored real that is not a number,
// EInvalidOp for a stored rate whose slider position does not fit 32 bits, and EIniFileException
// when the file could not be written. Each save, record and note writes the file once: all its
// keys or, where the store writes key by key, those before the one that failed.
//
// A load that stops at a damaged key leaves the later keys unread, and what they feed at the
// values it held before. The "Time checks" section stands apart: it is read also when a key
// before it failed, and a damaged section leaves the checks empty and the section as it is. So that
// the user's stored entries survive such a key, a later save leaves each unread key as the file
// holds it, until the user gives it a value: a value that differs from the one it held when the
// load stopped, or one noted with noteUserChange.
class Settings {
public:
    Settings(ProfileStore& store, ProgramFilesPort& files);

    // Reads every key into its place, in the file's order, then sets the application's hints.
    void LoadSettings(CorrectionState& state, SettingsHost& host);
    // Writes the rate in force, the calibration and the three options.
    void SaveSettings(const CorrectionState& state, SettingsHost& host);
    // Writes "Last date/time" from a fresh LocalNow, read after the clock was set, and, while
    // there are time checks, the corrections posted since the first of them.
    void RecordPostTime(const CorrectionState& state, SettingsHost& host, ClockPort& clock);

    // Writes the whole "Time checks" section: the user noted or removed a check.
    void SaveTimeChecks(const CorrectionState& state, SettingsHost& host);
    // Why the last load could not read the "Time checks" section (the error's message), empty
    // when it could. Until SaveTimeChecks writes it anew, nothing is written over the section.
    const std::string& timeChecksError() const { return m_timeChecksError; }

    // The user has given these keys' values (the rate with OK, the calibration with its OK or
    // Reset, an option with its menu item), even where they equal what the load left in memory.
    void noteUserChange(std::initializer_list<SettingKey> keys);

private:
    using Value = std::variant<bool, std::int32_t, double>;
    struct Entry {
        SettingKey key;
        Value value;
    };
    // Every key but "Last date/time", which only RecordPostTime writes.
    static constexpr std::size_t SavedKeyCount = SettingKeyCount - 1;
    using Entries = std::array<Entry, SavedKeyCount>;

    // The values that a save writes, in the order it writes them.
    static Entries savedEntries(const CorrectionState& state, SettingsHost& host);
    void loadKeys(SettingsFile& file, CorrectionState& state, SettingsHost& host);
    bool keepsStoredEntry(std::size_t index, const Entry& entry) const;

    ProfileStore& m_store;
    ProgramFilesPort& m_files;
    bool m_timeChecksRead = false; // the section as the file holds it is in the state
    std::string m_timeChecksError;
    std::bitset<SettingKeyCount> m_unread;      // keys the last load did not read
    std::bitset<SettingKeyCount> m_userChanged; // keys the user has given a value since
    Entries m_atLoadEnd{};                      // what the save would write, as the load left it
};

} // namespace horavell
