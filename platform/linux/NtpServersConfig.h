#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace horavell {

// The time servers named in the configuration files of Linux's NTP clients, as each client
// reads its own.

// systemd-timesyncd (timesyncd.conf and its drop-ins, given in the order systemd reads them):
// the servers of the [Time] section's NTP= and then FallbackNTP=, each a list separated by
// spaces. A later assignment of a key replaces the earlier ones; an empty one clears them.
std::vector<std::string> timesyncdServers(const std::vector<std::string>& files);

// chrony (chrony.conf, *.sources) and ntpd (ntp.conf): the names of the `server`, `pool` and
// `peer` lines, without ntpd's reference clocks (127.127.x.y). A '#' or '!' starts a comment.
std::vector<std::string> serverLines(std::string_view file);

} // namespace horavell
