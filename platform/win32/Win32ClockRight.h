#pragma once

#include <cstdint>
#include <string>

namespace horavell {

// The user right "Change the system time" (SeSystemtimePrivilege) of one account, in the local
// security policy (LsaAddAccountRights and its kin). Only rights assigned to the account itself
// count, not those it holds through a group. A change needs an administrator's token and takes
// effect at the account's next logon. Accounts are named by their SID in text form ("S-1-5-...").
class Win32ClockRight {
public:
    struct Outcome {
        bool done = false;    // the policy holds what was asked for
        bool changed = false; // and this call changed it (false: it was so already)
        // Why it failed: a Windows error code (ERROR_ACCESS_DENIED without an administrator's
        // token, ERROR_INVALID_SID for a text that is no SID); 0 when done.
        std::uint32_t error = 0;
    };

    static Outcome grant(const std::string& sid);
    static Outcome revoke(const std::string& sid);
};

} // namespace horavell
