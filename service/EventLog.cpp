/*
 * Hands one service event to the Windows event log, its text being the single string that fills
 * the message's "%1".
 */
#include "service/EventLog.h"

#include "platform/win32/Win32ServiceClock.h"

#include <string>

#include <windows.h>

namespace horavell {

namespace {

// The message identifiers of ServiceMessages.mc: a warning and an error, each "%1".
constexpr DWORD refusedMessage = 1;
constexpr DWORD failedMessage = 2;

} // namespace

void logServiceEvent(const ServiceEvent& event) {
    const HANDLE source = RegisterEventSourceA(nullptr, clockServiceName);
    // Without a source the event is dropped, and the caller is not told: logging never holds up a
    // request's answer.
    if (!source)
        return;
    const bool warning = event.level == ServiceEvent::Level::Warning;
    const char* text = event.text.c_str();
    ReportEventA(source, warning ? EVENTLOG_WARNING_TYPE : EVENTLOG_ERROR_TYPE, 0,
                 warning ? refusedMessage : failedMessage, nullptr, 1, 0, &text, nullptr);
    DeregisterEventSource(source);
}

} // namespace horavell
