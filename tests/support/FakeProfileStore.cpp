#include "tests/support/FakeProfileStore.h"

#include "core/AsciiCase.h"

#include <algorithm>

namespace horavell::test {

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        c = lowerAscii(c);
    return text;
}

std::string cut(std::string value) {
    if (value.size() > 1023)
        value.resize(1023);
    return value;
}

} // namespace

const FakeProfileStore::Section* FakeProfileStore::findSection(const std::string& path,
                                                               const std::string& section) const {
    const auto file = m_files.find(path);
    if (file == m_files.end())
        return nullptr;
    const auto found = file->second.find(lower(section));
    return found == file->second.end() ? nullptr : &found->second;
}

void FakeProfileStore::put(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) {
    Section& keys = m_files[path][lower(section)];
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const auto& entry) {
        return equalsIgnoringAsciiCase(entry.first, key);
    });
    if (found == keys.end())
        keys.emplace_back(key, value);
    else
        found->second = value;
}

std::optional<std::string> FakeProfileStore::get(const std::string& path,
                                                 const std::string& section,
                                                 const std::string& key) const {
    const Section* keys = findSection(path, section);
    if (keys == nullptr)
        return std::nullopt;
    for (const auto& [name, value] : *keys) {
        if (equalsIgnoringAsciiCase(name, key))
            return value;
    }
    return std::nullopt;
}

bool FakeProfileStore::exists(const std::string& path) const {
    return m_files.count(path) != 0;
}

std::optional<std::string> FakeProfileStore::readString(const std::string& path,
                                                        const std::string& section,
                                                        const std::string& key) {
    const auto value = get(path, section, key);
    return value ? std::optional(cut(*value)) : std::nullopt;
}

std::vector<ProfileEntry> FakeProfileStore::readSection(const std::string& path,
                                                        const std::string& section) {
    std::vector<ProfileEntry> entries;
    if (const Section* keys = findSection(path, section)) {
        for (const auto& [name, value] : *keys)
            entries.push_back({name, cut(value)});
    }
    return entries;
}

bool FakeProfileStore::writeKey(const std::string& path, const std::string& section,
                                const std::string& key, const std::string& value) {
    if (readOnly.count(path) != 0 || (!failingKey.empty() && key == failingKey))
        return false;
    put(path, section, key, value);
    writes.push_back({path, section, key, value});
    return true;
}

bool FakeProfileStore::write(const std::string& path, const std::vector<ProfileChange>& changes) {
    ++commits;
    for (const ProfileChange& change : changes) {
        if (const auto* key = std::get_if<ProfileKeyChange>(&change)) {
            if (!writeKey(path, key->section, key->key, key->value))
                return false;
            continue;
        }
        const auto& section = std::get<ProfileSectionChange>(change);
        if (readOnly.count(path) != 0)
            return false;
        if (const auto file = m_files.find(path); file != m_files.end())
            file->second.erase(lower(section.section));
        for (const ProfileEntry& entry : section.entries) {
            if (!writeKey(path, section.section, entry.key, entry.value))
                return false;
        }
    }
    return true;
}

} // namespace horavell::test
