#pragma once

#include "ports/ClockRemedyPort.h"

#include <string>

namespace horavell {

// Where the Linux program finds what mends a posting's trouble.
struct LinuxRemedyPlaces {
    // The group that the package's polkit rule lets set the time without a password.
    std::string clockGroup;
    // The package's helper that adds the user who runs it through pkexec to that group.
    std::string joinGroupHelper;
    std::string pkexec;

    // The places of this build for the program file at `programFile` (empty when unknown): the
    // helper beside the installed program, the system's pkexec, the package's group.
    static LinuxRemedyPlaces forProgram(const std::string& programFile);
};

// The remedies of a Linux desktop:
// - automatic time synchronisation turned off through timedated (SetNTP false, on the system
//   bus, with polkit allowed to prompt; timedated's own policy usually asks an administrator's
//   password);
// - this user put in the clock group by the package's helper, run through pkexec, which asks
//   for an administrator's password. Offered only where the helper, pkexec and the group are
//   there and the user is not in the group already.
// The group is named to the user only where it exists on this system.
class LinuxClockRemedies : public ClockRemedyPort {
public:
    explicit LinuxClockRemedies(LinuxRemedyPlaces places);

    bool offers(ClockRemedy remedy) override;
    std::unique_ptr<RemedyRequest> apply(ClockRemedy remedy) override;
    std::string clockGroup() override;
    std::string joinGroupCommand() override;

private:
    LinuxRemedyPlaces m_places;
};

} // namespace horavell
