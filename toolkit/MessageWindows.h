#pragma once

#include "toolkit/Backend.h"

#include <map>
#include <utility>

namespace horavell {

// The message-only windows of a backend whose window system has none: each is a procedure behind
// a handle of the backend's own.
class MessageWindows {
public:
    WindowHandle create(WindowProc proc) {
        const WindowHandle window = m_next++;
        m_procs[window] = std::move(proc);
        return window;
    }
    void destroy(WindowHandle window) { m_procs.erase(window); }
    bool exists(WindowHandle window) const { return m_procs.count(window) != 0; }

    // Hands the message to the window's procedure through `deliver`. A message to a window that
    // has gone is lost, as it is on Windows; the procedure is copied, so that the window may go
    // while it runs.
    template <typename Deliver>
    void send(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
              Deliver&& deliver) const {
        const auto found = m_procs.find(window);
        if (found == m_procs.end())
            return;
        const WindowProc proc = found->second;
        deliver([&] { proc(msg, wParam, lParam); });
    }

private:
    std::map<WindowHandle, WindowProc> m_procs;
    WindowHandle m_next = 100;
};

} // namespace horavell
