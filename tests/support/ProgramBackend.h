#pragma once

#include "toolkit/Peer.h"
#include "toolkit/headless/HeadlessBackend.h"
#include "ui/Main.h"

#include <memory>

namespace horavell::test {

// The headless backend, noting the first form that gets a native window: the program's main
// window, which a script reaches from its steps while the program runs.
class ProgramBackend : public HeadlessBackend {
public:
    TMainForm* mainForm = nullptr;

    std::unique_ptr<FormPeer> createFormPeer(Form& form) override {
        if (!mainForm)
            mainForm = dynamic_cast<TMainForm*>(&form);
        return HeadlessBackend::createFormPeer(form);
    }
};

} // namespace horavell::test
