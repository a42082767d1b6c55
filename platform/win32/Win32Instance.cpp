#include "platform/win32/Win32Instance.h"

#include <cstdint>
#include <cstdio>

#include <windows.h>

namespace horavell {

namespace {

// What a later start posts to the running copy's window.
constexpr UINT ShowRequest = WM_APP + 19;

// FNV-1a over the path with ASCII letters folded to upper case: the mutex and class names may
// not hold backslashes and are limited in length, so the path goes into them as a hash.
std::uint64_t pathHash(const std::string& path) {
    std::uint64_t hash = 14'695'981'039'346'656'037ULL;
    for (const char c : path) {
        const char folded = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        hash = (hash ^ static_cast<unsigned char>(folded)) * 1'099'511'628'211ULL;
    }
    return hash;
}

LRESULT CALLBACK requestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ShowRequest) {
        auto* showRequested =
            reinterpret_cast<std::function<void()>*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (showRequested && *showRequested)
            (*showRequested)();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

std::string Win32Instance::nameFor(const std::string& settingsPath) {
    char name[40] = {};
    std::snprintf(name, sizeof name, "Horavell-%016llx",
                  static_cast<unsigned long long>(pathHash(settingsPath)));
    return name;
}

Win32Instance::~Win32Instance() {
    if (m_window)
        DestroyWindow(static_cast<HWND>(m_window));
    if (!m_className.empty())
        UnregisterClassA(m_className.c_str(), GetModuleHandleA(nullptr));
    if (m_mutex)
        CloseHandle(static_cast<HANDLE>(m_mutex));
}

bool Win32Instance::claim(const std::string& settingsPath, std::function<void()> showRequested) {
    const std::string name = nameFor(settingsPath);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        // The running copy may have made the mutex a moment ago and its window not yet.
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (HWND running = FindWindowA(name.c_str(), nullptr)) {
                PostMessageA(running, ShowRequest, 0, 0);
                break;
            }
            Sleep(50);
        }
        return false;
    }
    m_mutex = mutex;
    m_showRequested = std::move(showRequested);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = requestProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name.c_str();
    if (RegisterClassA(&windowClass) == 0)
        return true;
    m_className = name;
    // A top-level window that is never shown: FindWindowA finds it on every Windows version,
    // where a message-only window would need Windows 2000.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, name.c_str(), "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window) {
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_showRequested));
        m_window = window;
    }
    return true;
}

} // namespace horavell
