#pragma once

#include "ports/ProfileStore.h"

#include <cstdint>
#include <string>

namespace horavell {

// The settings file, opened on its full path for one load, save or record and released after it.
// Nothing is cached: every read and every write goes straight to the profile store.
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

    // Each raises EIniFileException "Unable to write to <full path>" when the store could not
    // write the key; the file then holds what it held before.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeFlag(const std::string& section, const std::string& key, bool value);
    void writeReal(const std::string& section, const std::string& key, double value,
                   char decimalSeparator);

private:
    ProfileStore& m_store;
    std::string m_fileName;
};

} // namespace horavell
