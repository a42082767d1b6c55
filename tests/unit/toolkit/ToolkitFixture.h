#pragma once

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/headless/HeadlessBackend.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {

// An application on the headless backend; a stalled or impossible script fails the test.
class ToolkitTest : public ::testing::Test {
protected:
    ToolkitTest() {
        backend.onFailure = [](const std::string& message) { ADD_FAILURE() << message; };
        app.setTitle("Horavell");
    }

    Form* newForm(const std::string& caption) {
        auto* form = new Form(&app);
        form->setCaption(caption);
        return form;
    }

    // A control of the form, named and placed in parent (the form when none is given).
    template <class C>
    C* add(Form* form, const std::string& name, Control* parent = nullptr) {
        auto* control = new C(form);
        control->setName(name);
        control->setParent(parent ? parent : form);
        return control;
    }

    HeadlessBackend backend;
    Application app{backend};
};

} // namespace horavell::test
