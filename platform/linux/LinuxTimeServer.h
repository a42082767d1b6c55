#pragma once

#include "ports/TimeServerPort.h"

#include <string>

namespace horavell {

// Time servers over POSIX sockets. A name is looked up on a thread of its own (the system's
// resolver blocks), which reports through an eventfd; the request goes out on a connected UDP
// socket, so that the kernel drops datagrams from any other address and reports a refusal, and
// the answer's arrival is the kernel's own timestamp of it.
class LinuxTimeServer final : public TimeServerPort {
public:
    // The NTP clients' configuration files are read below `root` (etc/systemd/timesyncd.conf,
    // etc/chrony/chrony.conf, etc/ntp.conf, ...): "/" for the system's own.
    explicit LinuxTimeServer(std::string root = "/");

    std::vector<std::string> configuredServers() override;
    std::unique_ptr<TimeServerExchange> ask(const std::string& server,
                                            std::span<const std::uint8_t> request) override;
    std::array<std::uint8_t, 8> randomBytes() override;

private:
    std::string m_root;
};

} // namespace horavell
