#pragma once

#include "ports/InstancePort.h"

#include <functional>
#include <string>
#include <vector>

namespace horavell::test {

// The copies of the program that hold settings files. A path in `heldByAnother` is held by a
// copy outside the test, which a claim asks to come up (`shownByAnother`); `showRequested` is
// how this copy is asked, as a later start would ask it.
class FakeInstance : public InstancePort {
public:
    std::vector<std::string> heldByAnother;
    std::vector<std::string> claims;
    int shownByAnother = 0;
    std::function<void()> showRequested;

    bool claim(const std::string& settingsPath, std::function<void()> onShow) override {
        claims.push_back(settingsPath);
        for (const std::string& held : heldByAnother) {
            if (held == settingsPath) {
                ++shownByAnother;
                return false;
            }
        }
        showRequested = std::move(onShow);
        return true;
    }
};

} // namespace horavell::test
