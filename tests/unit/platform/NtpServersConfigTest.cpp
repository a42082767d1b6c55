#include "platform/linux/NtpServersConfig.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell {
namespace {

using Servers = std::vector<std::string>;

struct TimesyncdCase {
    std::string name;
    std::vector<std::string> files;
    Servers servers;
};

TEST(NtpServersConfigTest, Timesyncd) {
    const TimesyncdCase cases[] = {
        {"Debian's own file: every key commented out", {"[Time]\n#NTP=\n#FallbackNTP=x.org\n"}, {}},
        {"NTP before FallbackNTP, whatever their order",
         {"[Time]\r\nFallbackNTP=c.org\r\n NTP = a.org  b.org \r\n"},
         {"a.org", "b.org", "c.org"}},
        {"a key of another section", {"[Other]\nNTP=x.org\n[Time]\nNTP=a.org\n"}, {"a.org"}},
        {"a drop-in replaces the key", {"[Time]\nNTP=a.org\n", "[Time]\nNTP=b.org\n"}, {"b.org"}},
        {"an empty assignment clears it", {"[Time]\nNTP=a.org\n", "[Time]\nNTP=\n"}, {}},
    };
    for (const TimesyncdCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timesyncdServers(c.files), c.servers);
    }
}

TEST(NtpServersConfigTest, ChronyAndNtpd) {
    EXPECT_EQ(serverLines("# chrony\npool 2.debian.pool.ntp.org iburst\n"
                          "server  a.org\tiburst ! spare\n"
                          "! server commented.org\n"
                          "serverx b.org\n"
                          "peer c.org\n"
                          "server 127.127.1.0\n"
                          "server\n"
                          "refclock SHM 0\n"),
              (Servers{"2.debian.pool.ntp.org", "a.org", "c.org"}));
}

} // namespace
} // namespace horavell
