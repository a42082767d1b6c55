#pragma once

#include <string>

namespace horavell {

// A time server as the user or the system names it: a host name or address, optionally with
// ":port" (an IPv6 address then in brackets, "[2001:db8::1]:10123"); NTP's port 123 otherwise.
struct ServerName {
    std::string text; // as given, for the messages
    std::string host; // the name or the address, without brackets
    std::string port; // digits, 1 to 65535
};

// Raises Error "'<text>' is not the name of a time server" for an empty name, one with blanks or
// control characters, unbalanced brackets, or a port that is not a number from 1 to 65535.
ServerName parseServerName(const std::string& text);

} // namespace horavell
