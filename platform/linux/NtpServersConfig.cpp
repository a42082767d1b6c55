#include "platform/linux/NtpServersConfig.h"

#include <sstream>

namespace horavell {
namespace {

constexpr std::string_view blanks = " \t\r";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

template <class Each>
void forEachLine(std::string_view file, Each each) {
    while (!file.empty()) {
        const auto end = file.find('\n');
        each(trimmed(file.substr(0, end)));
        file = end == std::string_view::npos ? std::string_view{} : file.substr(end + 1);
    }
}

} // namespace

std::vector<std::string> timesyncdServers(const std::vector<std::string>& files) {
    std::vector<std::string> ntp;
    std::vector<std::string> fallback;
    for (const std::string& file : files) {
        bool inTime = false;
        forEachLine(file, [&](std::string_view line) {
            if (line.empty() || line.front() == '#' || line.front() == ';')
                return;
            if (line.front() == '[') {
                inTime = line == "[Time]";
                return;
            }
            const auto equals = line.find('=');
            if (!inTime || equals == std::string_view::npos)
                return;
            const std::string_view key = trimmed(line.substr(0, equals));
            if (key == "NTP")
                ntp = words(line.substr(equals + 1));
            else if (key == "FallbackNTP")
                fallback = words(line.substr(equals + 1));
        });
    }
    ntp.insert(ntp.end(), fallback.begin(), fallback.end());
    return ntp;
}

std::vector<std::string> serverLines(std::string_view file) {
    std::vector<std::string> servers;
    forEachLine(file, [&](std::string_view line) {
        line = line.substr(0, line.find_first_of("#!"));
        const std::vector<std::string> parts = words(line);
        if (parts.size() < 2 || (parts[0] != "server" && parts[0] != "pool" && parts[0] != "peer"))
            return;
        if (parts[1].starts_with("127.127."))
            return;
        servers.push_back(parts[1]);
    });
    return servers;
}

} // namespace horavell
