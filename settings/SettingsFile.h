#pragma once

#include "ports/ProfileStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace horavell {

class EIniFileException;

// The error of a save that could not be written to the file at `fileName` (its full path).
EIniFileException unableToWrite(const std::string& fileName);

// The settings file, opened on its full path for one load, save or record and released after it.
// Nothing is cached: every read goes straight to the profile store. The writes of one save are
// collected and made together by commit, so that the file goes from its old text to its new one
// in one step where the store can do that.
class SettingsFile {
public:
    SettingsFile(ProfileStore& store, std::string fileName);

    // The key's text, or `fallback` when the file, the section or the key is missing.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback);
    // The key's integer or flag, or `fallback` when it is missing or not an integer text.
    std::int32_t readInteger(const std::string& section, const std::string& key,
                             std::int32_t fallback);
    bool readFlag(const std::string& section, const std::string& key, bool fallback);
    // The key's real, or `fallback` when it is missing. A text that is there but is not a real
    // raises EConvertError, one too large for a double EOverflow.
    double readReal(const std::string& section, const std::string& key, double fallback,
                    char decimalSeparator);
    // Every key of the section, in the file's order; none when it is missing.
    std::vector<ProfileEntry> readSection(const std::string& section);

    // Each adds a key's new value to the save; commit writes them.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeFlag(const std::string& section, const std::string& key, bool value);
    void writeReal(const std::string& section, const std::string& key, double value,
                   char decimalSeparator);
    // Adds to the save the section's keys replaced whole by `entries`.
    void writeSection(const std::string& section, std::vector<ProfileEntry> entries);

    // Writes what the save collected, in the order it was added, and starts a new save. Raises
    // EIniFileException "Unable to write to <full path>" when the store could not write it; the
    // file then holds what it held before, or, in a store that writes key by key, the keys
    // before the failed one (see ProfileStore::write).
    void commit();

private:
    ProfileStore& m_store;
    std::string m_fileName;
    std::vector<ProfileChange> m_changes;
};

} // namespace horavell
