/*
 * Pins down how parseServerName splits a typed server name and which texts it must refuse.
 * Accepted texts go through a table that checks the host, the port and the kept original text
 * together. A text without a port gets "123", and brackets around an IPv6 address are taken off
 * the host. Refused texts must throw Error with a message that quotes the text.
 */
#include "core/ServerName.h"

#include "core/Errors.h"

#include <string>

#include <gtest/gtest.h>

namespace horavell {
namespace {

struct NameCase {
    std::string text;
    std::string host;
    std::string port;
};

TEST(ServerNameTest, NamesAddressesAndPorts) {
    for (const NameCase& c : {
             NameCase{"ntp.example.org", "ntp.example.org", "123"},
             NameCase{"ntp.example.org:10123", "ntp.example.org", "10123"},
             NameCase{"192.0.2.7", "192.0.2.7", "123"},
             NameCase{"127.0.0.1:65535", "127.0.0.1", "65535"},
             NameCase{"2001:db8::1", "2001:db8::1", "123"},
             NameCase{"[2001:db8::1]", "2001:db8::1", "123"},
             NameCase{"[::1]:1", "::1", "1"},
         }) {
        SCOPED_TRACE(c.text);
        const ServerName name = parseServerName(c.text);
        EXPECT_EQ(name.text, c.text);
        EXPECT_EQ(name.host, c.host);
        EXPECT_EQ(name.port, c.port);
    }
}

TEST(ServerNameTest, RefusesWhatNamesNoServer) {
    // Ports 0 and 65536 lie one step outside the range whose ends, 1 and 65535, the accepted table
    // uses.
    for (const std::string text :
         {"", " ntp.example.org", "ntp example", "ntp\n.org", "ntp.example.org:", ":123",
          "ntp.example.org:0", "ntp.example.org:65536", "ntp.example.org:0123",
          "ntp.example.org:12a", "[2001:db8::1", "[]:123", "[::1]123", "a]b", "ntp.org:-1"}) {
        SCOPED_TRACE(text);
        try {
            parseServerName(text);
            // Reached only when nothing was thrown; without it an accepted bad name would pass
            // unnoticed.
            ADD_FAILURE() << "taken as a server";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not the name of a time server");
        }
    }
}

} // namespace
} // namespace horavell
