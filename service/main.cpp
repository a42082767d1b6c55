// HoravellClock.exe: the service that moves the system clock for Horavell, so that the program
// itself runs with the user's own rights.
//
//   HoravellClock.exe install     register and start the service (an administrator, once)
//   HoravellClock.exe uninstall   stop and remove it
//   HoravellClock.exe             run as the service (the service manager starts it so)
//
// The exit code of install and uninstall is a Windows error code, 0 when done.
#include "service/ClockMoverChoice.h"
#include "service/EventLog.h"
#include "service/PipeServer.h"
#include "service/ServiceSetup.h"

// <shellapi.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

namespace {

using namespace horavell;

SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopEvent = nullptr;
SERVICE_STATUS status{};

void report(DWORD state, DWORD exitCode = NO_ERROR) {
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = exitCode;
    status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 3000;
    SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI control(DWORD code, DWORD, LPVOID, LPVOID) {
    if (code == SERVICE_CONTROL_STOP || code == SERVICE_CONTROL_SHUTDOWN) {
        report(SERVICE_STOP_PENDING);
        SetEvent(stopEvent);
        return NO_ERROR;
    }
    return code == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI serviceMain(DWORD, LPSTR*) {
    statusHandle = RegisterServiceCtrlHandlerExA("HoravellClock", control, nullptr);
    if (!statusHandle)
        return;
    report(SERVICE_START_PENDING);
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    PipeServer server;
    if (!stopEvent || !server.created()) {
        const DWORD error = stopEvent ? server.error() : GetLastError();
        // A pipe of the service's name that exists before the service made it belongs to some
        // other program: the service stops rather than share the name with it.
        logServiceEvent(
            {ServiceEvent::Level::Error,
             error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY
                 ? "Stopped: another program already holds the pipe \\\\.\\pipe\\HoravellClock "
                   "(error " +
                       std::to_string(error) + "); the service does not share it."
                 : "Stopped: the pipe \\\\.\\pipe\\HoravellClock could not be created (error " +
                       std::to_string(error) + ")."});
        report(SERVICE_STOPPED, error ? error : ERROR_SERVICE_SPECIFIC_ERROR);
        return;
    }
    ClockRequests requests(serviceClockMover(), GetTickCount64());
    report(SERVICE_RUNNING);
    server.serve(requests, stopEvent);
    report(SERVICE_STOPPED);
}

} // namespace

// A program without a window of its own: the installer's run of install or uninstall shows
// no console.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring verb = args && count == 2 ? args[1] : L"";
    LocalFree(args);
    if (verb == L"install")
        return static_cast<int>(installClockService());
    if (verb == L"uninstall")
        return static_cast<int>(uninstallClockService());
    if (count != 1)
        return ERROR_INVALID_PARAMETER;
    char name[] = "HoravellClock";
    const SERVICE_TABLE_ENTRYA table[] = {{name, serviceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(table) ? 0 : static_cast<int>(GetLastError());
}
