#pragma once

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/headless/HeadlessBackend.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {

// An application on the headless backend with a main form that stands in for the program's main
// window as a dialog's owner; a stalled or impossible script fails the test.
class DialogTest : public ::testing::Test {
protected:
    DialogTest() {
        backend.onFailure = [](const std::string& message) { ADD_FAILURE() << message; };
        app.setTitle("Horavell");
        owner = app.CreateForm<Form>();
        owner->setName("MainForm");
    }

    // Queues an opening as the main window does it: a new dialog owned by the owner form, shown
    // modally and released. The steps queued after it are taken by the dialog's modal wait.
    template <class Dialog, class... Args>
    void open(Args&... args) {
        backend.call([this, &args...] {
            auto* dialog = createForm<Dialog>(owner, args...);
            const std::size_t index = openings.size();
            openings.push_back({dialog, dialog->lifetime(), mrNone});
            openings[index].result = dialog->ShowModal();
            dialog->Release();
        });
    }

    // The focused control of the active form, by name.
    std::string focusedName() const {
        const Form* form = backend.activeForm();
        return form && form->ActiveControl() ? form->ActiveControl()->Name() : std::string();
    }

    struct Opening {
        Form* dialog; // valid only while it is open
        std::weak_ptr<void> alive;
        int result;
    };

    HeadlessBackend backend;
    Application app{backend};
    Form* owner = nullptr;
    std::vector<Opening> openings;
};

} // namespace horavell::test
