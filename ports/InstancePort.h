#pragma once

#include <functional>
#include <string>

namespace horavell {

// One running copy of the program per settings file: two copies on one file would each save
// over the other's changes.
class InstancePort {
public:
    virtual ~InstancePort() = default;

    // Claims the settings file at `settingsPath` (its full path) for this copy, until the process
    // ends, however it ends: a copy that is killed lets go of it. Returns true when no other
    // running copy holds the file (also when the claim cannot be made at all, for instance in a
    // folder that cannot be written, so that the user is never locked out); false when another
    // copy holds it, which has then been asked to bring its window up. `showRequested` is called
    // on the window thread each time a later copy asks this one to come up.
    virtual bool claim(const std::string& settingsPath, std::function<void()> showRequested) = 0;
};

} // namespace horavell
