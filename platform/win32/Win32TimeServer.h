#pragma once

#include "ports/TimeServerPort.h"

#include <string>
#include <vector>

namespace horavell {

// Time servers over Winsock 2, which the program loads when it first asks one, so that it starts
// on every system, with or without it. A name is looked up on a thread of its own (getaddrinfo
// where the system has it, else gethostbyname, IPv4 only); the request goes out on a connected
// UDP socket whose event (WSAEventSelect) is the handle the loop waits on.
class Win32TimeServer final : public TimeServerPort {
public:
    // The Windows Time service's servers: its NtpServer value.
    std::vector<std::string> configuredServers() override;
    std::unique_ptr<TimeServerExchange> ask(const std::string& server,
                                            std::span<const std::uint8_t> request) override;
    std::array<std::uint8_t, 8> randomBytes() override;
};

// The names of the Windows Time service's NtpServer value: servers separated by spaces, each with
// its flags after a comma ("time.windows.com,0x9").
std::vector<std::string> w32timeServers(const std::string& ntpServerValue);

} // namespace horavell
