// Arbitrary bytes as a settings file: reading never fails, and a write changes the one key it
// names, leaves every other key's value and every other line as they were, and reads back.
//
// Input: "<section>\x01<key>\x01<value>\0<file text>"; without the NUL the whole input is the
// file text and the write is to "Options"/"Display Hints".

#include "platform/linux/IniText.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace horavell;

[[noreturn]] void fail() {
    std::abort();
}

void check(bool condition) {
    if (!condition) {
        fail();
    }
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The lines of a text, each with its ending: LF, CR LF or CR alone.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const bool crLf = end != std::string_view::npos && text[end] == '\r' &&
                          end + 1 < text.size() && text[end + 1] == '\n';
        const std::size_t length =
            end == std::string_view::npos ? text.size() : end + (crLf ? 2 : 1);
        result.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return result;
}

// The edit is one line replaced, or up to three lines added in one place (the line before them
// may gain the line ending it lacked).
void checkOnlyOnePlaceChanged(std::string_view before, std::string_view after) {
    const auto old = lines(before);
    const auto now = lines(after);
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t removed = old.size() - prefix - suffix;
    const std::size_t added = now.size() - prefix - suffix;
    check(removed <= 1 && added >= removed && added <= 3);
    if (removed == 1) {
        const std::string_view line = old[prefix];
        const std::string_view changed = now[prefix];
        const std::size_t equals = line.find('=');
        const bool valueReplaced = equals != std::string_view::npos &&
                                   changed.substr(0, equals + 1) == line.substr(0, equals + 1);
        const bool endingAdded = changed.substr(0, line.size()) == line && line.back() != '\n';
        check(valueReplaced || endingAdded);
    }
}

constexpr std::array<std::string_view, 4> Sections = {"DateTime", "Calib. Dlg", "Options", "x"};
constexpr std::array<std::string_view, 5> Keys = {"Tweak millisecs", "Drift", "Display Hints",
                                                  "Last date/time", "x"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view section = "Options";
    std::string_view key = "Display Hints";
    std::string_view value = "1";
    std::string_view text = input;
    if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
        const std::string_view header = input.substr(0, nul);
        text = input.substr(nul + 1);
        const std::size_t first = header.find('\x01');
        const std::size_t second =
            first == std::string_view::npos ? first : header.find('\x01', first + 1);
        if (second != std::string_view::npos) {
            section = header.substr(0, first);
            key = header.substr(first + 1, second - first - 1);
            value = header.substr(second + 1);
        }
    }

    std::vector<std::pair<std::string_view, std::string_view>> others;
    std::vector<std::optional<std::string>> valuesBefore;
    for (const std::string_view s : Sections) {
        for (const std::string_view k : Keys) {
            if (!(sameName(s, section) && sameName(k, key))) {
                others.emplace_back(s, k);
                valuesBefore.push_back(iniRead(text, s, k));
            }
        }
    }

    const auto edited = iniWrite(text, section, key, value);
    if (!edited) {
        return 0;
    }
    check(iniRead(*edited, section, key) == std::string(trimBlanks(value)));
    for (std::size_t i = 0; i < others.size(); ++i) {
        check(iniRead(*edited, others[i].first, others[i].second) == valuesBefore[i]);
    }
    checkOnlyOnePlaceChanged(text, *edited);
    // Writing the same again changes nothing more.
    check(iniWrite(*edited, section, key, value) == edited);
    return 0;
}
