/*
 * Turns typed values into the texts of a profile store and back. Reads go to the store at once and
 * do not see values still waiting in m_changes. Writes only collect there until commit hands them
 * over, so an object dropped before commit changes nothing.
 */
#include "settings/SettingsFile.h"

#include "core/Errors.h"
#include "settings/ValueText.h"

#include <utility>

namespace horavell {

EIniFileException unableToWrite(const std::string& fileName) {
    return EIniFileException("Unable to write to " + fileName);
}

SettingsFile::SettingsFile(ProfileStore& store, std::string fileName)
    : m_store(store), m_fileName(std::move(fileName)) {}

std::string SettingsFile::readString(const std::string& section, const std::string& key,
                                     const std::string& fallback) {
    // The fallback stands in only where the store returns no text; an empty text is returned as it
    // is.
    return m_store.readString(m_fileName, section, key).value_or(fallback);
}

std::int32_t SettingsFile::readInteger(const std::string& section, const std::string& key,
                                       std::int32_t fallback) {
    const auto text = m_store.readString(m_fileName, section, key);
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function.
    return text ? horavell::readInteger(*text, fallback) : fallback;
}

bool SettingsFile::readFlag(const std::string& section, const std::string& key, bool fallback) {
    const auto text = m_store.readString(m_fileName, section, key);
    return text ? horavell::readFlag(*text, fallback) : fallback;
}

double SettingsFile::readReal(const std::string& section, const std::string& key, double fallback,
                              char decimalSeparator) {
    const auto text = m_store.readString(m_fileName, section, key);
    // Unlike an integer or a flag, a text that cannot be read raises an error here and does not
    // become the fallback, which is what can stop a load.
    return text ? parseReal(*text, decimalSeparator) : fallback;
}

std::vector<ProfileEntry> SettingsFile::readSection(const std::string& section) {
    return m_store.readSection(m_fileName, section);
}

void SettingsFile::writeString(const std::string& section, const std::string& key,
                               const std::string& value) {
    m_changes.emplace_back(ProfileKeyChange{section, key, value});
}

void SettingsFile::writeInteger(const std::string& section, const std::string& key,
                                std::int32_t value) {
    writeString(section, key, formatInteger(value));
}

void SettingsFile::writeFlag(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, formatFlag(value));
}

void SettingsFile::writeReal(const std::string& section, const std::string& key, double value,
                             char decimalSeparator) {
    writeString(section, key, formatReal(value, decimalSeparator));
}

void SettingsFile::writeSection(const std::string& section, std::vector<ProfileEntry> entries) {
    m_changes.emplace_back(ProfileSectionChange{section, std::move(entries)});
}

void SettingsFile::commit() {
    // The list is emptied before the write, so after a failure a second commit would write
    // nothing; the values have to be added again.
    const std::vector<ProfileChange> changes = std::exchange(m_changes, {});
    // An empty save never reaches the store. With QueuedProfileStore, true can also mean that the
    // write goes on in the background; a later failure comes through takeLateFailures, not as this
    // exception.
    if (!changes.empty() && !m_store.write(m_fileName, changes)) {
        throw unableToWrite(m_fileName);
    }
}

} // namespace horavell
