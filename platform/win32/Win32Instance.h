#pragma once

#include "ports/InstancePort.h"

#include <functional>
#include <string>

namespace horavell {

// One running copy per settings file on Windows. The claim is a named mutex whose name comes
// from the settings file's full path (case folded, as Windows matches paths), held for the whole
// run: the system closes it with the process however the process ends, so a copy that was killed
// never blocks the next start. The copy holding it keeps a hidden window of a class named the
// same way; a later start finds that window, posts it a request and is told no, and the request
// brings the window of the running copy up, on its own window thread. A mutex that cannot be
// made leaves the program unguarded rather than never starting.
class Win32Instance : public InstancePort {
public:
    Win32Instance() = default;
    ~Win32Instance() override;
    Win32Instance(const Win32Instance&) = delete;
    Win32Instance& operator=(const Win32Instance&) = delete;

    bool claim(const std::string& settingsPath, std::function<void()> showRequested) override;

    // The name of the mutex, and of the window class, for a settings file.
    static std::string nameFor(const std::string& settingsPath);

private:
    void* m_mutex = nullptr;  // HANDLE
    void* m_window = nullptr; // HWND
    std::string m_className;
    std::function<void()> m_showRequested;
};

} // namespace horavell
