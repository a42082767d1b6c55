// The contract on the Win32 backend in Wine's window system: the user's keys and commands are
// the messages the system would post to the program's windows.
#include "tests/contract/LiveDriver.h"
#include "toolkit/Form.h"
#include "toolkit/Mnemonic.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32Peer.h"

#include <cctype>
#include <cstring>
#include <vector>

#include <windows.h>

namespace horavell::contract {
namespace {

HWND windowOf(const Control& control) {
    auto* peer = static_cast<Win32Peer*>(control.peer());
    return peer ? peer->hwnd() : nullptr;
}

// Where the keys of the form's window go: its focused control, else the window.
HWND keyTarget(const Form& form) {
    if (const Control* focus = form.ActiveControl())
        if (HWND window = windowOf(*focus))
            return window;
    return windowOf(form);
}

struct WindowSearch {
    const char* className;
    HWND found;
};

BOOL CALLBACK findClass(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<WindowSearch*>(param);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, search.className) != 0 || !IsWindowVisible(window))
        return TRUE;
    search.found = window;
    return FALSE;
}

// A visible window of the thread of that system class ("#32770" a message box, "#32768" a
// menu); nullptr for none.
HWND threadWindow(const char* className) {
    WindowSearch search{className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &findClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class Win32Driver : public LiveDriver {
public:
    Win32Driver() { start(); }
    ~Win32Driver() override {
        stop();
        for (HANDLE event : m_events)
            CloseHandle(event);
    }

    Backend& backend() override { return m_backend; }

    void pressKey(Form& form, Key key, ShiftState shift) override {
        call([&form, key, shift] {
            // Alt comes as a system key with the context bit.
            const bool alt = (shift & ssAlt) != 0;
            PostMessageA(keyTarget(form), alt ? WM_SYSKEYDOWN : WM_KEYDOWN,
                         static_cast<WPARAM>(key), alt ? 0x20000001 : 1);
        });
    }
    void type(Form& form, const std::string& text) override {
        for (const char ch : text)
            call([&form, ch] {
                PostMessageA(keyTarget(form), WM_CHAR, static_cast<unsigned char>(ch), 1);
            });
    }
    void click(Control& control) override {
        call([&control] {
            HWND window = windowOf(control);
            PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        });
    }
    void copyToClipboard(const std::string& text) override {
        call([text] {
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
            std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            OpenClipboard(nullptr);
            EmptyClipboard();
            SetClipboardData(CF_TEXT, memory);
            CloseClipboard();
        });
    }
    void answerMessageBox() override {
        attempt([this] {
            HWND box = threadWindow("#32770");
            if (!box)
                return false;
            // The box's text is its static control of id 0xFFFF.
            char title[256] = {};
            char text[256] = {};
            GetWindowTextA(box, title, sizeof title);
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            m_answered = {title, text};
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return true;
        });
    }
    void chooseMenuItem(const std::string& caption) override {
        pressMenuKey(letterKey(mnemonicLetter(caption)));
    }
    void dismissMenu() override { pressMenuKey(Key::Escape); }
    bool menuKeysAreTheToolkits() const override { return false; }
    // The menu takes a letter as the character it types, the other keys as themselves.
    void pressMenuKey(Key key) override {
        attempt([key] {
            HWND menu = threadWindow("#32768");
            if (!menu)
                return false;
            const int code = static_cast<int>(key);
            if (std::isalnum(code))
                PostMessageA(menu, WM_CHAR, static_cast<WPARAM>(std::tolower(code)), 1);
            else
                PostMessageA(menu, WM_KEYDOWN, static_cast<WPARAM>(code), 1);
            return true;
        });
    }
    void minimizeFromTaskbar(Form&) override {
        call([this] { PostMessageA(applicationWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0); });
    }
    void restoreFromTaskbar(Form&) override {
        call([this] { PostMessageA(applicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0); });
    }

    void moveWindow(Form& form, Point topLeft) override {
        SetWindowPos(windowOf(form), nullptr, topLeft.x, topLeft.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Point windowPosition(const Form& form) override {
        RECT frame{};
        GetWindowRect(windowOf(form), &frame);
        return {frame.left, frame.top};
    }

    bool onScreen(const Form& form) override {
        HWND window = windowOf(form);
        return window && IsWindowVisible(window) && !IsIconic(window);
    }
    bool focused(const Control& control) override {
        HWND window = windowOf(control);
        return window && GetFocus() == window;
    }

    // An event that stays set once set.
    WaitHandle newHandle() override {
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_events.push_back(event);
        return reinterpret_cast<WaitHandle>(event);
    }
    void makeReady(WaitHandle handle) override {
        call([handle] { SetEvent(reinterpret_cast<HANDLE>(handle)); });
    }

private:
    HWND applicationWindow() { return reinterpret_cast<HWND>(m_backend.applicationWindow()); }

    Win32Backend m_backend{GetModuleHandleA(nullptr)};
    std::vector<HANDLE> m_events;
};

} // namespace

std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<Win32Driver>();
}

} // namespace horavell::contract
