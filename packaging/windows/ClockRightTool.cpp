// HoravellClockRight.exe: the installer's helper that gives the installing user the right
// "Change the system time", and takes it back at uninstall. It is run from the installer's own
// temporary folder and never installed.
//
//   HoravellClockRight.exe grant|revoke [SID]
//
// Without a SID it acts for the user who runs it: when that user's token cannot change the
// local security policy (a standard user, or an administrator's filtered token under User
// Account Control), it starts itself again through the system's elevation prompt with that
// user's SID, and returns what that run returns.
//
// Exit codes, which the installer reads:
//   0  the right was granted (or revoked) now
//   1  nothing to do: the account was already assigned the right (or was not)
//   2  wrong arguments
//   3  the elevation prompt was declined or could not be shown
//   4  the local security policy refused the change
#include "platform/win32/Win32ClockRight.h"

// <shellapi.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

namespace {

using horavell::Win32ClockRight;

enum ExitCode : int { Changed = 0, Unchanged = 1, Usage = 2, NotElevated = 3, Refused = 4 };

std::vector<std::string> arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> texts;
    for (int i = 1; wide && i < count; ++i) {
        // Verbs and SIDs are plain ASCII; anything else is no valid argument.
        std::string text;
        for (const wchar_t* c = wide[i]; *c; ++c)
            text.push_back(*c < 128 ? static_cast<char>(*c) : '?');
        texts.push_back(text);
    }
    LocalFree(wide);
    return texts;
}

// Runs this program again through the elevation prompt; its exit code, or NotElevated.
int elevated(const std::string& verb, const std::string& sid) {
    char self[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0)
        return NotElevated;
    const std::string parameters = verb + " " + sid;
    SHELLEXECUTEINFOA run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = "runas";
    run.lpFile = self;
    run.lpParameters = parameters.c_str();
    run.nShow = SW_HIDE;
    if (!ShellExecuteExA(&run) || !run.hProcess)
        return NotElevated;
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = Refused;
    GetExitCodeProcess(run.hProcess, &code);
    CloseHandle(run.hProcess);
    return static_cast<int>(code);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::vector<std::string> args = arguments();
    if (args.empty() || args.size() > 2 || (args[0] != "grant" && args[0] != "revoke"))
        return Usage;
    const bool forSelf = args.size() == 1;
    const std::string sid = forSelf ? Win32ClockRight::currentUserSid() : args[1];
    if (sid.empty())
        return Refused;
    const Win32ClockRight::Outcome outcome =
        args[0] == "grant" ? Win32ClockRight::grant(sid) : Win32ClockRight::revoke(sid);
    if (outcome.done)
        return outcome.changed ? Changed : Unchanged;
    if (forSelf && outcome.error == ERROR_ACCESS_DENIED)
        return elevated(args[0], sid);
    return outcome.error == ERROR_INVALID_SID ? Usage : Refused;
}
