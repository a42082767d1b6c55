#pragma once

#include "service/ClockRequests.h"

#include <cstdint>

#include <windows.h>

namespace horavell {

// The pipe's access list, in the security descriptor language: network logons refused, SYSTEM
// full access, interactive users the rights a client needs (read, write data, set the pipe's
// read mode) and not the right to create further instances of the pipe.
extern const char clockPipeAccess[];

// The service's one pipe, one instance, serving one request at a time. Each step of a client
// (its request, taking the answer, closing) has `stepTimeoutMs`; a client that takes longer is
// dropped.
class PipeServer {
public:
    static constexpr DWORD stepTimeoutMs = 2000;

    // Creates the pipe. It fails (error() then says why) when the name is taken: another program
    // that created a pipe of that name first would otherwise get the service's clients.
    PipeServer();
    ~PipeServer();
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    bool created() const { return m_pipe != INVALID_HANDLE_VALUE; }
    DWORD error() const { return m_error; }

    // Serves requests until `stop` is signalled.
    void serve(ClockRequests& requests, HANDLE stop);

private:
    // Waits for the operation under way, up to `timeoutMs` or until `stop`; false when it did
    // not end well (it is then cancelled).
    bool finish(HANDLE stop, DWORD timeoutMs, DWORD& done);
    void serveClient(ClockRequests& requests, HANDLE stop);

    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_event = nullptr;
    OVERLAPPED m_overlapped{};
    DWORD m_error = 0;
};

} // namespace horavell
