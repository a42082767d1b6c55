// The contract on the headless backend: the user's steps are its script.
#include "tests/contract/Driver.h"
#include "toolkit/Form.h"
#include "toolkit/headless/HeadlessBackend.h"

#include <map>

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
    void waitFor(std::function<bool()> condition) override {
        m_backend.call([condition = std::move(condition)] {
            EXPECT_TRUE(condition()) << "the steps before did not bring it about";
        });
    }
    void pressKey(Form&, Key key, ShiftState shift) override { m_backend.pressKey(key, shift); }
    void type(Form&, const std::string& text) override { m_backend.typeText(text); }
    void click(Control& control) override { m_backend.click(control.Name()); }
    void copyToClipboard(const std::string& text) override {
        m_backend.call([this, text] { m_backend.clipboard = text; });
    }
    void answerMessageBox() override {
        m_backend.call([this] {
            const auto& box = m_backend.messageBoxes().back();
            m_answered = {box.title, box.text};
        });
        m_backend.answerMessageBox();
    }
    void chooseMenuItem(const std::string& caption) override { m_backend.chooseMenuItem(caption); }
    void dismissMenu() override { m_backend.dismissMenu(); }
    void pressMenuKey(Key key) override { m_backend.pressMenuKey(key); }
    void minimizeFromTaskbar(Form&) override { m_backend.minimizeFromTaskbar(); }
    void restoreFromTaskbar(Form&) override { m_backend.restoreFromTaskbar(); }
    void call(std::function<void()> step) override { m_backend.call(std::move(step)); }
    void makeReady(WaitHandle handle) override { m_backend.makeReady(handle); }
    WaitHandle newHandle() override { return m_nextHandle++; }

    void moveWindow(Form& form, Point topLeft) override { m_moved[&form] = topLeft; }
    Point windowPosition(const Form& form) override {
        if (const auto moved = m_moved.find(&form); moved != m_moved.end())
            return moved->second;
        const Rect& bounds = m_backend.rendered(form)->bounds;
        return {bounds.left, bounds.top};
    }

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
    // This backend has no window manager: a window stays where the user put it.
    std::map<const Form*, Point> m_moved;
    WaitHandle m_nextHandle = 1;
};

} // namespace

std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<HeadlessDriver>();
}

} // namespace horavell::contract
