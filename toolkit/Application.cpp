#include "toolkit/Application.h"

#include "ports/HelpPort.h"

#include <algorithm>

namespace horavell {

Application::Application(Backend& backend)
    : Component(nullptr), m_backend(backend), m_window(backend) {
    m_backend.attach(this);
    m_backend.setHintStyle(m_hintStyle);
}

Application::~Application() {
    // The forms still reach the application while they go.
    destroyComponents();
    m_backend.attach(nullptr);
}

void Application::setTitle(const std::string& title) {
    m_title = title;
    m_backend.setApplicationTitle(title);
}

bool Application::HelpContents() {
    return m_help && m_help->showContents(m_helpFile);
}

int Application::Run() {
    if (m_mainForm && !m_terminated) {
        m_mainForm->Show();
        m_backend.processEventsUntil([this] { return m_terminated; });
    }
    destroyComponents();
    return 0;
}

void Application::Terminate() {
    m_backend.post([this] { m_terminated = true; });
}

bool Application::waitUntil(const std::function<bool()>& done,
                            const std::function<std::optional<Wake>()>& wake) {
    struct Waiting {
        Backend& backend;
        WaitId id = 0;
        ~Waiting() {
            if (id)
                backend.destroyWait(id);
        }
    } waiting{m_backend};
    bool finished = false;
    // Asked after each event and at each wake, also one that a nested loop (a dialog opened
    // meanwhile) delivers, so that the answer is taken up, and the connection served, at once.
    std::function<bool()> step = [&] {
        if (!finished)
            finished = done();
        if (finished || waiting.id)
            return finished;
        if (const std::optional<Wake> next = wake())
            waiting.id = m_backend.createWait(next->handle, next->timeoutMs, [&](bool) {
                waiting.id = 0;
                step();
            });
        return finished;
    };
    m_backend.processEventsUntil([&] { return m_terminated || step(); });
    return finished && !m_terminated;
}

void Application::Minimize() {
    if (windowMinimized())
        return;
    showWindow(AppWindowCommand::Minimize);
    if (OnMinimize)
        OnMinimize(*this);
}

void Application::Restore() {
    if (!windowMinimized())
        return;
    showWindow(AppWindowCommand::Restore);
    if (OnRestore)
        OnRestore(*this);
}

void Application::setIcon(const horavell::Icon& icon) {
    m_icon.Assign(icon);
    m_backend.setApplicationIcon(m_icon);
}

Icon Application::loadIcon(std::vector<std::uint8_t> iconFile) const {
    return horavell::Icon(m_backend.createIcon(std::move(iconFile)));
}

void Application::setHintColor(horavell::Color color) {
    m_hintStyle.color = color;
    m_backend.setHintStyle(m_hintStyle);
}

void Application::setHintPause(int pauseMs) {
    m_hintStyle.pauseMs = pauseMs;
    m_backend.setHintStyle(m_hintStyle);
}

WindowHandle Application::allocateMessageWindow(WindowProc proc) {
    return m_backend.createMessageWindow(std::move(proc));
}

void Application::releaseMessageWindow(WindowHandle window) {
    m_backend.destroyMessageWindow(window);
}

std::intptr_t Application::defaultWindowProc(WindowHandle window, std::uint32_t msg,
                                             std::uintptr_t wParam, std::intptr_t lParam) {
    return m_backend.defaultWindowProc(window, msg, wParam, lParam);
}

void Application::ShowException(const std::exception& error) {
    m_backend.messageBox({m_title, std::string(error.what()) + ".", MessageBoxIcon::Error});
}

bool Application::AskYesNo(const std::string& text, const std::string& caption) {
    return m_backend.messageBox({caption, text, MessageBoxIcon::None, MessageBoxButtons::YesNo}) ==
           MessageBoxAnswer::Yes;
}

void Application::MessageBox(const std::string& text, const std::string& caption) {
    m_backend.messageBox({caption, text, MessageBoxIcon::None});
}

void Application::dispatch(const std::function<void()>& event) {
    if (m_halted)
        return;
    try {
        event();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void Application::formGone(Form* form) {
    std::erase(m_forms, form);
    m_window.release(*form);
    if (m_mainForm == form)
        m_mainForm = nullptr;
}

void Application::endSession() {
    if (m_halted)
        return;
    dispatch([this] {
        if (OnEndSession)
            OnEndSession(*this);
    });
    // Every loop returns at once and no event is dispatched any more; Run then destroys the
    // forms.
    m_halted = true;
    m_terminated = true;
}

void Application::settingsChanged() {
    dispatch([this] {
        if (OnSettingChange)
            OnSettingChange(*this);
    });
}

void Application::minimizeCommand() {
    dispatch([this] { Minimize(); });
}

void Application::restoreCommand() {
    dispatch([this] { Restore(); });
}

void Application::closeCommand() {
    dispatch([this] {
        if (m_mainForm)
            m_mainForm->Close();
    });
}

} // namespace horavell
