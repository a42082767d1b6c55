// The contract on the headless backend: the user's steps are its script.
#include "tests/contract/Driver.h"
#include "toolkit/Form.h"
#include "toolkit/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

namespace horavell::contract {
namespace {

class HeadlessDriver : public Driver {
public:
    HeadlessDriver() {
        m_backend.onFailure = [](const std::string& message) { ADD_FAILURE() << message; };
    }

    Backend& backend() override { return m_backend; }

    void elapse(unsigned ms) override { m_backend.advance(ms); }
    void pressKey(Form&, Key key, ShiftState shift) override { m_backend.pressKey(key, shift); }
    void type(Form&, const std::string& text) override { m_backend.typeText(text); }
    void copyToClipboard(const std::string& text) override {
        m_backend.call([this, text] { m_backend.clipboard = text; });
    }
    void answerMessageBox() override { m_backend.answerMessageBox(); }
    void chooseMenuItem(const std::string& caption) override { m_backend.chooseMenuItem(caption); }
    void dismissMenu() override { m_backend.dismissMenu(); }
    void minimizeFromTaskbar(Form&) override { m_backend.minimizeFromTaskbar(); }
    void restoreFromTaskbar(Form&) override { m_backend.restoreFromTaskbar(); }
    void call(std::function<void()> step) override { m_backend.call(std::move(step)); }

    bool onScreen(const Form& form) override {
        const HeadlessBackend::Rendered* shown = m_backend.rendered(form);
        return shown && shown->display == FormDisplay::Shown;
    }
    bool focused(const Control& control) override {
        const HeadlessBackend::Rendered* shown = m_backend.rendered(control);
        return shown && shown->focused;
    }

private:
    HeadlessBackend m_backend;
};

} // namespace

std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<HeadlessDriver>();
}

} // namespace horavell::contract
