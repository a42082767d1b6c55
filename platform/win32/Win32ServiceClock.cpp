#include "platform/win32/Win32ServiceClock.h"

#include "core/ClockServiceMessages.h"
#include "platform/win32/ClockCorrection.h"

#include <optional>
#include <string>
#include <utility>

#include <windows.h>

namespace horavell {

namespace {

constexpr DWORD answerTimeoutMs = 5000;

// GetNamedPipeServerProcessId came with Windows Vista.
using ServerProcessQuery = BOOL(WINAPI*)(HANDLE, PULONG);

ServerProcessQuery serverProcessQuery() {
    static const ServerProcessQuery query = [] {
        const HMODULE kernel = GetModuleHandleA("kernel32.dll");
        const FARPROC found =
            kernel ? GetProcAddress(kernel, "GetNamedPipeServerProcessId") : nullptr;
        // void (*)() converts to and from every function pointer type without a warning.
        return reinterpret_cast<ServerProcessQuery>(reinterpret_cast<void (*)()>(found));
    }();
    return query;
}

// Signals `event` once the service's pipe has an instance free for a client, `timeoutMs` have
// passed or the pipe is gone. Windows tells a client of a free instance only through
// WaitNamedPipe, which blocks, so the wait runs on a thread of its own, with a handle of its own to
// the event: it may outlast the request.
bool signalWhenPipeFree(HANDLE event, DWORD timeoutMs) {
    struct PipeWait {
        HANDLE event;
        DWORD timeoutMs;
        static DWORD WINAPI run(void* parameter) {
            auto* wait = static_cast<PipeWait*>(parameter);
            WaitNamedPipeA(clockServicePipe, wait->timeoutMs);
            SetEvent(wait->event);
            CloseHandle(wait->event);
            delete wait;
            return 0;
        }
    };
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return false;
    // A timeout of 0 would ask for the pipe's default one.
    auto* wait = new PipeWait{own, timeoutMs == 0 ? 1 : timeoutMs};
    const HANDLE thread = CreateThread(nullptr, 0, &PipeWait::run, wait, 0, nullptr);
    if (!thread) {
        CloseHandle(own);
        delete wait;
        return false;
    }
    CloseHandle(thread);
    return true;
}

struct ServiceState {
    bool installed = false;
    DWORD process = 0; // while it runs
};

ServiceState serviceState() {
    ServiceState state;
    const SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return state;
    if (const SC_HANDLE service = OpenServiceA(manager, clockServiceName, SERVICE_QUERY_STATUS)) {
        state.installed = true;
        SERVICE_STATUS_PROCESS status{};
        DWORD size = 0;
        if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                 sizeof status, &size) &&
            status.dwCurrentState == SERVICE_RUNNING)
            state.process = status.dwProcessId;
        CloseServiceHandle(service);
    } else if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) {
        // There is a service of that name that this account may not look at: it is there.
        state.installed = true;
    }
    CloseServiceHandle(manager);
    return state;
}

// One request to the service: connect, check the server, write, read, each step as far as it
// goes without waiting, picked up again at every answer().
class ServiceSetting final : public ClockSetting {
public:
    ServiceSetting(std::int64_t ms, DWORD serviceProcess)
        : m_request(moveRequestText(ms)), m_serviceProcess(serviceProcess),
          m_started(::GetTickCount()) {
        m_overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!m_overlapped.hEvent)
            m_answer = ClockAnswer::failed(ClockTrouble::None);
    }
    ~ServiceSetting() override {
        finishIo();
        if (m_pipe != INVALID_HANDLE_VALUE)
            CloseHandle(m_pipe);
        if (m_overlapped.hEvent)
            CloseHandle(m_overlapped.hEvent);
        if (m_pipeFree)
            CloseHandle(m_pipeFree);
    }

    std::optional<ClockAnswer> answer() override {
        if (m_answer)
            return m_answer;
        step();
        if (!m_answer && ::GetTickCount() - m_started > answerTimeoutMs)
            fail(ClockAnswer::failed(ClockTrouble::NoAnswer));
        return m_answer;
    }

    // Within what is left of the request's time: the event of the write or read under way, which
    // the system signals when it ends, or, while the service serves another program's request,
    // the event of the pipe's next free instance.
    std::optional<Wake> wake() const override {
        if (m_answer)
            return std::nullopt;
        return Wake{reinterpret_cast<WaitHandle>(
                        m_stage == Stage::Connecting ? m_pipeFree : m_overlapped.hEvent),
                    static_cast<unsigned>(timeLeft())};
    }

private:
    enum class Stage { Connecting, Writing, Reading };

    DWORD timeLeft() const {
        const DWORD waited = ::GetTickCount() - m_started;
        return waited < answerTimeoutMs ? answerTimeoutMs - waited + 1 : 0;
    }

    void fail(ClockAnswer why = ClockAnswer::failed(ClockTrouble::None)) {
        finishIo();
        m_answer = std::move(why);
    }

    // Stops an operation still under way, so that its buffer and event may go.
    void finishIo() {
        if (!m_pending)
            return;
        CancelIo(m_pipe);
        DWORD done = 0;
        GetOverlappedResult(m_pipe, &m_overlapped, &done, TRUE);
        m_pending = false;
    }

    // Whether the operation under way has ended; `done` the bytes it moved.
    std::optional<bool> ended(DWORD& done) {
        if (GetOverlappedResult(m_pipe, &m_overlapped, &done, FALSE)) {
            m_pending = false;
            return true;
        }
        if (GetLastError() == ERROR_IO_INCOMPLETE)
            return std::nullopt;
        m_pending = false;
        return false;
    }

    void step() {
        if (m_stage == Stage::Connecting && !connect())
            return;
        if (m_stage == Stage::Writing && !write())
            return;
        if (m_stage == Stage::Reading)
            read();
    }

    bool connect() {
        m_pipe = CreateFileA(
            clockServicePipe, GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES, 0, nullptr,
            OPEN_EXISTING, FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
            nullptr);
        if (m_pipe == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // The service serves one request at a time: tried again once an instance is free.
            if (error == ERROR_PIPE_BUSY)
                waitForFreePipe();
            else
                fail(ClockAnswer::failed(ClockTrouble::NoService,
                                         "the Horavell clock service runs, but its pipe is not "
                                         "there (error " +
                                             std::to_string(error) + ")"));
            return false;
        }
        // Only the service's own process may answer: a program that took the pipe's name while
        // the service was not running is not asked.
        ULONG server = 0;
        const ServerProcessQuery query = serverProcessQuery();
        if (!query || !query(m_pipe, &server) || server != m_serviceProcess) {
            fail(ClockAnswer::failed(ClockTrouble::None,
                                     "another program holds the Horavell clock service's pipe"));
            return false;
        }
        DWORD mode = PIPE_READMODE_MESSAGE;
        if (!SetNamedPipeHandleState(m_pipe, &mode, nullptr, nullptr)) {
            fail();
            return false;
        }
        m_stage = Stage::Writing;
        if (!WriteFile(m_pipe, m_request.data(), static_cast<DWORD>(m_request.size()), nullptr,
                       &m_overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            fail();
            return false;
        }
        m_pending = true;
        return true;
    }

    // One wait at a time: answer() may be asked again before the last wait has ended.
    void waitForFreePipe() {
        if (!m_pipeFree)
            m_pipeFree = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        else if (WaitForSingleObject(m_pipeFree, 0) == WAIT_TIMEOUT)
            return;
        else
            ResetEvent(m_pipeFree);
        if (!m_pipeFree || !signalWhenPipeFree(m_pipeFree, timeLeft()))
            fail();
    }

    bool write() {
        DWORD done = 0;
        const std::optional<bool> written = ended(done);
        if (!written)
            return false;
        if (!*written || done != m_request.size()) {
            fail();
            return false;
        }
        m_stage = Stage::Reading;
        ResetEvent(m_overlapped.hEvent);
        if (!ReadFile(m_pipe, m_buffer, sizeof m_buffer, nullptr, &m_overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            fail();
            return false;
        }
        m_pending = true;
        return true;
    }

    void read() {
        DWORD done = 0;
        const std::optional<bool> got = ended(done);
        if (!got)
            return;
        m_answer =
            clockAnswerFrom(*got ? parseAnswer(std::string_view(m_buffer, done)) : std::nullopt);
    }

    std::string m_request;
    DWORD m_serviceProcess;
    DWORD m_started;
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    OVERLAPPED m_overlapped{};
    // Signalled when the busy pipe may have an instance free (signalWhenPipeFree).
    HANDLE m_pipeFree = nullptr;
    bool m_pending = false;
    Stage m_stage = Stage::Connecting;
    char m_buffer[clockServiceMessageLimit] = {};
    std::optional<ClockAnswer> m_answer;
};

// The program's own road while the service is installed but not running: a lacking right is then
// not the cause to tell, the stopped service is.
class StoppedServiceSetting final : public ClockSetting {
public:
    explicit StoppedServiceSetting(std::unique_ptr<ClockSetting> own) : m_own(std::move(own)) {}

    std::optional<ClockAnswer> answer() override {
        std::optional<ClockAnswer> answer = m_own->answer();
        if (answer && answer->trouble == ClockTrouble::NoRight)
            return ClockAnswer::failed(ClockTrouble::NoService,
                                       "the Horavell clock service is installed but not running");
        return answer;
    }
    std::optional<Wake> wake() const override { return m_own->wake(); }

private:
    std::unique_ptr<ClockSetting> m_own;
};

} // namespace

std::unique_ptr<ClockSetting> Win32ServiceClock::SetSystemTime(const ClockReading& reading,
                                                               const SystemTime& utc) {
    const ServiceState service = serviceState();
    const auto from = fileTimeFromSystemTime(reading.utc);
    const auto to = fileTimeFromSystemTime(utc);
    if (service.installed && !service.process)
        return std::make_unique<StoppedServiceSetting>(m_own.SetSystemTime(reading, utc));
    if (!service.process || !from || !to)
        return m_own.SetSystemTime(reading, utc);
    const auto units = static_cast<std::int64_t>(*to) - static_cast<std::int64_t>(*from);
    return std::make_unique<ServiceSetting>(units / static_cast<std::int64_t>(fileTimeUnitsPerMs),
                                            service.process);
}

} // namespace horavell
