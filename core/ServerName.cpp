#include "core/ServerName.h"

#include "core/Errors.h"

#include <algorithm>

namespace horavell {
namespace {

constexpr char ntpPort[] = "123";

bool validPort(const std::string& port) {
    if (port.empty() || port.size() > 5 || port.front() == '0' ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoi(port) <= 65535;
}

} // namespace

ServerName parseServerName(const std::string& text) {
    const auto refuse = [&text]() -> ServerName {
        throw Error("'" + text + "' is not the name of a time server");
    };
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte != 0x7f;
    });
    if (text.empty() || !printable)
        return refuse();
    ServerName name{text, text, ntpPort};
    if (text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos || close == 1)
            return refuse();
        name.host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return refuse();
            name.port = rest.substr(1);
        }
    } else if (const auto colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        name.host = text.substr(0, colon);
        name.port = text.substr(colon + 1);
    }
    // Two colons or more without brackets: an IPv6 address alone.
    if (name.host.empty() || name.host.find_first_of("[]") != std::string::npos ||
        !validPort(name.port))
        return refuse();
    return name;
}

Error serverNotFound(const std::string& name, const std::string& why) {
    return Error("Unable to find the time server " + name + ": " + why);
}

Error serverUnreachable(const std::string& name, const std::string& why) {
    return Error("Unable to reach the time server " + name + ": " + why);
}

Error noServerCheck(const std::string& why) {
    return Error("Unable to check with a time server: " + why);
}

} // namespace horavell
