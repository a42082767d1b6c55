/*
 * Carries the settings between the file and the program, which keeps them partly in
 * CorrectionState and partly behind SettingsHost. A load clears one bit in m_unread for each key
 * it gets through; if it stops early, it also takes a snapshot of the values then in memory. A
 * later save compares against both to decide which stored entries to leave alone. The time checks
 * have their own flag, which decides whether a posted time may also update their sums. Each
 * operation builds its own SettingsFile and, when it writes, ends with one commit.
 */
#include "settings/Settings.h"

#include "core/CorrectionLimits.h"
#include "core/Errors.h"
#include "core/LocalNow.h"
#include "settings/SettingsFile.h"
#include "settings/TimeChecksSection.h"

#include <cmath>
#include <exception>

namespace horavell {

namespace {

std::size_t bit(SettingKey key) {
    return static_cast<std::size_t>(key);
}

// Merges several lambdas into one callable. The using declaration puts their call operators into
// one overload set, so that std::visit picks by the type held.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

std::string settingsFilePath(ProgramFilesPort& files, const std::string& programDir) {
    return files.settingsDirectory(programDir) + SettingsFileName;
}

Settings::Settings(ProfileStore& store, ProgramFilesPort& files) : m_store(store), m_files(files) {}

// The order is fixed because keepsStoredEntry compares entries with the snapshot by position; both
// come from here, so they always line up.
Settings::Entries Settings::savedEntries(const CorrectionState& state, SettingsHost& host) {
    return {{
        {SettingKey::TweakMillisecs, state.AppliedTweak},
        {SettingKey::LosesGains, state.CalibLoses},
        {SettingKey::Drift, state.CalibDrift},
        {SettingKey::SecsMins, state.CalibSeconds},
        {SettingKey::Period, state.CalibPeriod},
        {SettingKey::DaysWeeks, state.CalibDays},
        {SettingKey::AutoClosedown, host.autoClosedownChecked()},
        {SettingKey::MinimizeOnRun, host.minimizeOnRunChecked()},
        {SettingKey::DisplayHints, host.displayHintsChecked()},
    }};
}

// A failure in the keys is held back until the time checks have been tried, then raised. When both
// fail, the caller gets the keys' error and the checks' message stays in m_timeChecksError.
void Settings::LoadSettings(CorrectionState& state, SettingsHost& host) {
    m_unread.set();
    m_userChanged.reset();
    m_timeChecksRead = false;
    m_timeChecksError.clear();
    SettingsFile file(m_store, settingsFilePath(m_files, state.ProgramDir));
    std::exception_ptr keysFailure;
    try {
        loadKeys(file, state, host);
    } catch (...) {
        // Needed only on failure: after a full load no bit is left in m_unread, and the snapshot
        // is never consulted.
        m_atLoadEnd = savedEntries(state, host);
        keysFailure = std::current_exception();
    }
    // The checks are the user's record of days of observation and depend on no other key.
    try {
        // The assignment happens only once the whole section has been read, so a damaged check
        // never leaves half a list in the state.
        state.TimeChecks = readTimeChecks(file, host.locale().decimalSeparator);
        m_timeChecksRead = true;
    } catch (const Error& error) {
        m_timeChecksError = error.what();
        if (!keysFailure)
            throw;
    }
    if (keysFailure)
        std::rethrow_exception(keysFailure);
}

void Settings::loadKeys(SettingsFile& file, CorrectionState& state, SettingsHost& host) {
    const char separator = host.locale().decimalSeparator;
    const auto readReal = [&](SettingKey key, double fallback) {
        const double value =
            file.readReal(settingName(key).section, settingName(key).key, fallback, separator);
        // Reached only when the read did not throw, so a damaged text leaves the bit set. A
        // missing key gives the fallback and counts as read, so the next save writes it out.
        m_unread.reset(bit(key));
        return value;
    };
    const auto readRate = [&] {
        const SettingName name = settingName(SettingKey::TweakMillisecs);
        const double rate = file.readReal(name.section, name.key, 0.0, separator);
        // A rate far beyond any clock's drift is a damaged value: refused as a text that is not
        // a number is, so that the key stays as the file holds it.
        if (std::fabs(rate) > MaxTweakMs)
            throw EConvertError("'" + file.readString(name.section, name.key, "") +
                                "' is beyond the largest rate, " +
                                std::to_string(static_cast<std::int64_t>(MaxTweakMs)) + " ms");
        // Cleared after the range check, so that a refused rate still counts as unread.
        m_unread.reset(bit(SettingKey::TweakMillisecs));
        return rate;
    };
    const auto readInteger = [&](SettingKey key, std::int32_t fallback) {
        const std::int32_t value =
            file.readInteger(settingName(key).section, settingName(key).key, fallback);
        m_unread.reset(bit(key));
        return value;
    };
    const auto readFlag = [&](SettingKey key, bool fallback) {
        const bool value = file.readFlag(settingName(key).section, settingName(key).key, fallback);
        m_unread.reset(bit(key));
        return value;
    };

    // The order decides what a damaged real costs: one here leaves all the keys unread, while one
    // in the rate leaves this key read and the rest unread.
    state.LastPostTime = readReal(SettingKey::LastDateTime, 0.0);
    state.AppliedTweak = readRate();
    host.placeSliderRate(state.AppliedTweak);
    state.CalibLoses = readFlag(SettingKey::LosesGains, true);
    state.CalibDrift = readInteger(SettingKey::Drift, 0);
    state.CalibSeconds = readFlag(SettingKey::SecsMins, true);
    state.CalibPeriod = readInteger(SettingKey::Period, 1);
    state.CalibDays = readFlag(SettingKey::DaysWeeks, true);
    host.setAutoClosedownChecked(readFlag(SettingKey::AutoClosedown, false));
    host.setMinimizeOnRunChecked(readFlag(SettingKey::MinimizeOnRun, false));
    const bool displayHints = readFlag(SettingKey::DisplayHints, true);
    host.setDisplayHintsChecked(displayHints);
    host.setShowHint(displayHints);
    host.setHintColorToWindowBackground();
    host.setHintPause(HintPauseMs);
}

// True when the save must leave the key as the file holds it. Say the stored rate is damaged: the
// nine saved keys stay unread. If the user then only ticks Minimize on Run, its value goes from
// false to true against the snapshot and is written, while the other eight are kept.
bool Settings::keepsStoredEntry(std::size_t index, const Entry& entry) const {
    const std::size_t key = bit(entry.key);
    return m_unread.test(key) && !m_userChanged.test(key) &&
           entry.value == m_atLoadEnd[index].value;
}

void Settings::SaveSettings(const CorrectionState& state, SettingsHost& host) {
    SettingsFile file(m_store, settingsFilePath(m_files, state.ProgramDir));
    const char separator = host.locale().decimalSeparator;
    const Entries entries = savedEntries(state, host);
    std::bitset<SettingKeyCount> written;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (keepsStoredEntry(i, entry)) {
            continue;
        }
        // Gathered apart from m_unread, which therefore stays as it was if turning a value into
        // text throws midway.
        written.set(bit(entry.key));
        const SettingName name = settingName(entry.key);
        std::visit(
            Overloaded{
                [&](bool flag) { file.writeFlag(name.section, name.key, flag); },
                [&](std::int32_t integer) { file.writeInteger(name.section, name.key, integer); },
                [&](double real) { file.writeReal(name.section, name.key, real, separator); },
            },
            entry.value);
    }
    // The user gave these values: from now on the file follows the program for them, also where
    // the write fails and may have reached some of them.
    m_unread &= ~written;
    file.commit();
}

void Settings::RecordPostTime(const CorrectionState& state, SettingsHost& host, ClockPort& clock) {
    SettingsFile file(m_store, settingsFilePath(m_files, state.ProgramDir));
    const SettingName name = settingName(SettingKey::LastDateTime);
    const char separator = host.locale().decimalSeparator;
    file.writeReal(name.section, name.key, LocalNow(clock), separator);
    // After a failed read the state does not hold the section's checks, and their sums must not go
    // over the stored ones. Only the sums are written here; the stored checks stay untouched.
    if (m_timeChecksRead && !state.TimeChecks.checks.empty())
        writeRunningSums(file, state.TimeChecks, separator);
    file.commit();
}

void Settings::SaveTimeChecks(const CorrectionState& state, SettingsHost& host) {
    SettingsFile file(m_store, settingsFilePath(m_files, state.ProgramDir));
    writeTimeChecks(file, state.TimeChecks, host.locale().decimalSeparator);
    file.commit();
    // Set only after commit returns. If it throws after a failed load, the section still counts as
    // unread and RecordPostTime keeps off it.
    m_timeChecksRead = true;
    m_timeChecksError.clear();
}

// Needed where the user confirms a value equal to the snapshot, which keepsStoredEntry could not
// tell from an untouched one. The bits last until the next load.
void Settings::noteUserChange(std::initializer_list<SettingKey> keys) {
    for (const SettingKey key : keys) {
        m_userChanged.set(bit(key));
    }
}

} // namespace horavell
