#include "tests/support/FakeProfileStore.h"

#include <algorithm>
#include <cctype>

namespace horavell::test {

namespace {
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

void FakeProfileStore::put(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) {
    m_files[path][lower(section)][lower(key)] = value;
}

std::optional<std::string> FakeProfileStore::get(const std::string& path,
                                                 const std::string& section,
                                                 const std::string& key) const {
    const auto file = m_files.find(path);
    if (file == m_files.end()) {
        return std::nullopt;
    }
    const auto sect = file->second.find(lower(section));
    if (sect == file->second.end()) {
        return std::nullopt;
    }
    const auto value = sect->second.find(lower(key));
    if (value == sect->second.end()) {
        return std::nullopt;
    }
    return value->second;
}

bool FakeProfileStore::exists(const std::string& path) const {
    return m_files.count(path) != 0;
}

std::optional<std::string> FakeProfileStore::readString(const std::string& path,
                                                        const std::string& section,
                                                        const std::string& key) {
    auto value = get(path, section, key);
    if (value && value->size() > 1023) {
        value->resize(1023);
    }
    return value;
}

bool FakeProfileStore::writeString(const std::string& path, const std::string& section,
                                   const std::string& key, const std::string& value) {
    if (readOnly.count(path) != 0) {
        return false;
    }
    put(path, section, key, value);
    writes.push_back({path, section, key, value});
    return true;
}

} // namespace horavell::test
