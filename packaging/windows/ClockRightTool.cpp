// HoravellClockRight.exe: takes back the right "Change the system time" that Horavell 1.0.0's
// setup gave an account. The setup's elevated part puts it beside the clock service, in a folder
// only administrators may change, runs it from there and deletes it.
//
//   HoravellClockRight.exe revoke SID
//
// Exit codes, which the setup reads:
//   0  the right was taken back now
//   1  nothing to do: the account was not assigned the right
//   2  wrong arguments
//   4  the local security policy refused the change (no administrator's token)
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

enum ExitCode : int { Changed = 0, Unchanged = 1, Usage = 2, Refused = 4 };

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

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::vector<std::string> args = arguments();
    if (args.size() != 2 || args[0] != "revoke")
        return Usage;
    const Win32ClockRight::Outcome outcome = Win32ClockRight::revoke(args[1]);
    if (outcome.done)
        return outcome.changed ? Changed : Unchanged;
    return outcome.error == ERROR_INVALID_SID ? Usage : Refused;
}
