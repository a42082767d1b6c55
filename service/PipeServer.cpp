#include "service/PipeServer.h"

#include "core/ClockServiceMessages.h"
#include "platform/win32/Win32ServiceClock.h"
#include "service/EventLog.h"

// <sddl.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <string>

namespace horavell {

// FILE_GENERIC_READ (0x120089), FILE_WRITE_DATA (0x2) and FILE_WRITE_ATTRIBUTES (0x100); not
// FILE_APPEND_DATA (0x4), which on a pipe is the right to create an instance of it.
const char clockPipeAccess[] = "D:P(D;;GA;;;NU)(A;;GA;;;SY)(A;;0x12018b;;;IU)";

namespace {

// GetNamedPipeClientProcessId came with Windows Vista, as did the service's other calls.
std::string clientName(HANDLE pipe) {
    ULONG process = 0;
    if (GetNamedPipeClientProcessId(pipe, &process))
        return "process " + std::to_string(process);
    return "an unknown process";
}

} // namespace

PipeServer::PipeServer() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(clockPipeAccess, SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        m_error = GetLastError();
        return;
    }
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    m_pipe = CreateNamedPipeA(
        clockServicePipe, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        clockServiceMessageLimit, clockServiceMessageLimit, stepTimeoutMs, &attributes);
    if (m_pipe == INVALID_HANDLE_VALUE)
        m_error = GetLastError();
    LocalFree(descriptor);
    m_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!m_event && m_pipe != INVALID_HANDLE_VALUE) {
        m_error = GetLastError();
        CloseHandle(m_pipe);
        m_pipe = INVALID_HANDLE_VALUE;
    }
    m_overlapped.hEvent = m_event;
}

PipeServer::~PipeServer() {
    if (m_pipe != INVALID_HANDLE_VALUE)
        CloseHandle(m_pipe);
    if (m_event)
        CloseHandle(m_event);
}

bool PipeServer::finish(HANDLE stop, DWORD timeoutMs, DWORD& done) {
    const HANDLE handles[] = {m_event, stop};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
    if (woke == WAIT_OBJECT_0 && GetOverlappedResult(m_pipe, &m_overlapped, &done, FALSE))
        return true;
    const DWORD error = GetLastError();
    if (woke != WAIT_OBJECT_0) {
        CancelIo(m_pipe);
        GetOverlappedResult(m_pipe, &m_overlapped, &done, TRUE);
    }
    SetLastError(error);
    return false;
}

void PipeServer::serve(ClockRequests& requests, HANDLE stop) {
    for (;;) {
        ResetEvent(m_event);
        const bool connected = ConnectNamedPipe(m_pipe, &m_overlapped) != FALSE;
        const DWORD error = GetLastError();
        if (connected || error == ERROR_PIPE_CONNECTED) {
            serveClient(requests, stop);
        } else if (error == ERROR_IO_PENDING) {
            DWORD done = 0;
            if (finish(stop, INFINITE, done))
                serveClient(requests, stop);
        }
        DisconnectNamedPipe(m_pipe);
        if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
            return;
    }
}

void PipeServer::serveClient(ClockRequests& requests, HANDLE stop) {
    // One byte more than the longest request, so that a longer one shows as such.
    char buffer[clockServiceMessageLimit + 1] = {};
    DWORD length = 0;
    ResetEvent(m_event);
    bool read = ReadFile(m_pipe, buffer, sizeof buffer, nullptr, &m_overlapped) != FALSE;
    if (!read && GetLastError() == ERROR_IO_PENDING)
        read = finish(stop, stepTimeoutMs, length);
    else if (read)
        GetOverlappedResult(m_pipe, &m_overlapped, &length, FALSE);
    if (!read && GetLastError() == ERROR_MORE_DATA) {
        read = true;
        length = sizeof buffer;
    }
    if (!read)
        return;
    const HandledRequest handled =
        requests.handle(std::string_view(buffer, length), GetTickCount64(), clientName(m_pipe));
    if (handled.event)
        logServiceEvent(*handled.event);
    ResetEvent(m_event);
    DWORD written = 0;
    if (!WriteFile(m_pipe, handled.answer.data(), static_cast<DWORD>(handled.answer.size()),
                   nullptr, &m_overlapped) &&
        GetLastError() != ERROR_IO_PENDING)
        return;
    if (!finish(stop, stepTimeoutMs, written))
        return;
    // The answer is read once the client closes its end (or the step's time is over): a
    // disconnection before that would drop the answer unread.
    ResetEvent(m_event);
    DWORD ignored = 0;
    if (!ReadFile(m_pipe, buffer, sizeof buffer, nullptr, &m_overlapped) &&
        GetLastError() == ERROR_IO_PENDING)
        finish(stop, stepTimeoutMs, ignored);
}

} // namespace horavell
