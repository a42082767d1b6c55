#include "platform/win32/Win32ThreadSignal.h"

#include <windows.h>

namespace horavell {

Win32ThreadSignal::Win32ThreadSignal() : m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

Win32ThreadSignal::~Win32ThreadSignal() {
    if (m_event)
        CloseHandle(m_event);
}

WaitHandle Win32ThreadSignal::handle() const {
    return reinterpret_cast<WaitHandle>(m_event);
}

void Win32ThreadSignal::raise() {
    if (m_event)
        SetEvent(m_event);
}

void Win32ThreadSignal::clear() {
    if (m_event)
        ResetEvent(m_event);
}

} // namespace horavell
