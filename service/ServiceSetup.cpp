/*
 * Registers this executable with the Windows service manager and takes it out again. Installing
 * creates the service, configures it, registers its event source and only then starts it; an error
 * after the creation deletes both the service and the registry key. Removing asks the service to
 * stop, gives it time to do so, then deletes the same two things.
 */
#include "service/ServiceSetup.h"

#include "platform/win32/Win32ServiceClock.h"

#include <string>

namespace horavell {

// The closing NUL that the compiler adds follows the written one, which makes the two that end the
// list.
const wchar_t clockServicePrivileges[] = L"SeSystemtimePrivilege\0SeChangeNotifyPrivilege\0";

namespace {

// The service's name, as the program looks it up.
const std::wstring serviceName(clockServiceName, clockServiceName + sizeof clockServiceName - 1);
constexpr wchar_t displayName[] = L"Horavell clock service";
constexpr wchar_t description[] =
    L"Moves the system clock by the small corrections that Horavell asks for, within limits.";
constexpr wchar_t eventSourceKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\HoravellClock";

struct ServiceHandle {
    SC_HANDLE handle;
    explicit ServiceHandle(SC_HANDLE h) : handle(h) {}
    // A return value is computed before destructors run, so closing the handle cannot change an
    // error code taken from GetLastError() in the return statement.
    ~ServiceHandle() {
        if (handle)
            CloseServiceHandle(handle);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
};

std::wstring ownPath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with length MAX_PATH, so that length counts as
    // failure too; the install then stops at the empty string.
    return length && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

DWORD registerEventSource(const std::wstring& exe) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, eventSourceKey, 0, nullptr, 0,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE;
    // The size is in bytes and includes the closing NUL: a path of 30 characters gives 62.
    status = RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                            reinterpret_cast<const BYTE*>(exe.c_str()),
                            static_cast<DWORD>((exe.size() + 1) * sizeof(wchar_t)));
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&types), sizeof types);
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}

// Each step of the service's configuration; the first that fails stops the install, which then
// removes what it made: a service whose rights were not trimmed is not left behind.
DWORD configure(SC_HANDLE service) {
    SERVICE_DESCRIPTIONW text{};
    text.lpDescription = const_cast<wchar_t*>(description);
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &text))
        return GetLastError();
    SERVICE_REQUIRED_PRIVILEGES_INFOW privileges{};
    privileges.pmszRequiredPrivileges = const_cast<wchar_t*>(clockServicePrivileges);
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &privileges))
        return GetLastError();
    SERVICE_SID_INFO sid{};
    sid.dwServiceSidType = SERVICE_SID_TYPE_UNRESTRICTED;
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_SERVICE_SID_INFO, &sid))
        return GetLastError();
    SC_ACTION restart{};
    restart.Type = SC_ACTION_RESTART;
    // This delay is in milliseconds, while dwResetPeriod below is in seconds: one minute and one
    // day. With a single action listed, later failures repeat it.
    restart.Delay = 60'000;
    SERVICE_FAILURE_ACTIONSW failure{};
    failure.dwResetPeriod = 86'400;
    failure.cActions = 1;
    failure.lpsaActions = &restart;
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure))
        return GetLastError();
    return 0;
}

// Polls 100 times, 100 ms apart, so for about ten seconds; false when the time runs out or the
// state cannot be read.
bool waitUntilStopped(SC_HANDLE service) {
    for (int i = 0; i < 100; ++i) {
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(service, &status))
            return false;
        if (status.dwCurrentState == SERVICE_STOPPED)
            return true;
        Sleep(100);
    }
    return false;
}

} // namespace

DWORD installClockService() {
    const std::wstring exe = ownPath();
    if (exe.empty())
        return ERROR_BAD_PATHNAME;
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager.handle)
        return GetLastError();
    // The quotes keep a path with spaces in one piece when the service manager starts the command.
    const std::wstring command = L"\"" + exe + L"\"";
    const ServiceHandle service(CreateServiceW(
        manager.handle, serviceName.c_str(), displayName, SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(),
        nullptr, nullptr, nullptr, L"NT AUTHORITY\\LocalService", nullptr));
    // Creation fails when the name is already in use; returning before the cleanup below leaves
    // that existing service and its registry key alone.
    if (!service.handle)
        return GetLastError();
    DWORD error = configure(service.handle);
    if (!error)
        error = registerEventSource(exe);
    // The start comes last because the trimmed privileges apply to a process only from its start.
    if (!error && !StartServiceW(service.handle, 0, nullptr))
        error = GetLastError();
    if (error) {
        DeleteService(service.handle);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, eventSourceKey);
    }
    return error;
}

DWORD uninstallClockService() {
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle)
        return GetLastError();
    const ServiceHandle service(OpenServiceW(manager.handle, serviceName.c_str(),
                                             SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service.handle)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : GetLastError();
    SERVICE_STATUS status{};
    // A service that is not running refuses the stop, and there is then nothing to wait for. The
    // deletion follows even if the wait fails: Windows marks a running service and removes it once
    // it has stopped and its handles are closed.
    if (ControlService(service.handle, SERVICE_CONTROL_STOP, &status))
        waitUntilStopped(service.handle);
    const DWORD error = DeleteService(service.handle) ? 0 : GetLastError();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, eventSourceKey);
    return error == ERROR_SERVICE_MARKED_FOR_DELETE ? 0 : error;
}

} // namespace horavell
