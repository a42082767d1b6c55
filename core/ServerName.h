#pragma once

#include "core/Errors.h"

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

// The messages of an exchange with a time server that cannot go on, with the system's reason:
// "Unable to find the time server <name>: <why>" for a name that no address answers to,
// "Unable to reach the time server <name>: <why>" for any other failure of the network, and
// "Unable to check with a time server: <why>" where no check can be made at all.
Error serverNotFound(const std::string& name, const std::string& why);
Error serverUnreachable(const std::string& name, const std::string& why);
Error noServerCheck(const std::string& why);

} // namespace horavell
