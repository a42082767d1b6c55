// Saves the settings file over and over through the Linux settings store, one key a save, so
// that the reliability run can kill it at any moment of a save and tell each state apart.
//
//   settings_saver FILE [SAVES]
//
// Every key holds a digit. A round writes the keys in the order of the settings, each with the
// digit after the one the first key held; so the file always shows the keys up to some point
// with one digit and the rest with the digit before it, and each save moves it one key on. The
// saver starts from whatever state the file is in. Without SAVES it runs until it is killed.
// Exit status 2: a write failed; 3: the file does not hold a state of this sequence.
#include "platform/linux/IniFileStore.h"
#include "settings/SettingKeys.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using horavell::SettingKey;

horavell::SettingName nameOf(std::size_t index) {
    return horavell::settingName(static_cast<SettingKey>(index));
}

// The key to write next and its digit, from the digits the file holds now.
std::optional<std::pair<std::size_t, char>> nextWrite(const std::string& file,
                                                      horavell::IniFileStore& store) {
    std::array<char, horavell::SettingKeyCount> digits{};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const auto value = store.readString(file, nameOf(i).section, nameOf(i).key);
        if (!value || value->size() != 1 || (*value)[0] < '0' || (*value)[0] > '9') {
            return std::nullopt;
        }
        digits[i] = (*value)[0];
    }
    const char previous = digits.back();
    std::size_t at = 0;
    while (at < digits.size() && digits[at] != previous) {
        ++at;
    }
    // Keys before `at` hold the new digit, the rest the old one; a fresh round starts at key 0.
    const char next = previous == '9' ? '0' : static_cast<char>(previous + 1);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] != (i < at ? next : previous)) {
            return std::nullopt;
        }
    }
    return std::pair{at, next};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: settings_saver FILE [SAVES]\n");
        return 1;
    }
    const std::string file = argv[1];
    const long saves = argc == 3 ? std::strtol(argv[2], nullptr, 10) : -1;
    horavell::IniFileStore store;
    for (long done = 0; saves < 0 || done < saves; ++done) {
        const auto write = nextWrite(file, store);
        if (!write) {
            std::fprintf(stderr, "settings_saver: %s holds no state of the sequence\n",
                         file.c_str());
            return 3;
        }
        const auto [index, digit] = *write;
        if (!store.write(file, {horavell::ProfileKeyChange{nameOf(index).section, nameOf(index).key,
                                                           std::string(1, digit)}})) {
            std::fprintf(stderr, "settings_saver: the write to %s failed\n", file.c_str());
            return 2;
        }
    }
    return 0;
}
