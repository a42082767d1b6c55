// The Windows program: the Win32 window library and the Windows ports under the shared entry.
#include "app/Horavell.h"
#include "app/win32/ProgramClock.h"
#include "platform/win32/Win32Help.h"
#include "platform/win32/Win32Instance.h"
#include "platform/win32/Win32Locale.h"
#include "platform/win32/Win32OsVersion.h"
#include "platform/win32/Win32ProfileStore.h"
#include "platform/win32/Win32ProgramFiles.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32ThreadSignal.h"
#include "platform/win32/Win32TimeServer.h"
#include "ports/ClockRemedyPort.h"
#include "toolkit/win32/Win32Backend.h"
#include "ui/Ports.h"

// <commctrl.h> needs the types of <windows.h> before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The classes of the common controls the windows use (tooltips); with the manifest, also the
    // visual styles of the system's controls.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    horavell::Win32Backend backend(instance);
    horavell::Win32ProfileStore profiles;
    horavell::Win32Locale locale;
    horavell::Win32ProgramFiles programFiles;
    horavell::Win32Shell shell;
    horavell::Win32OsVersion osVersion;
    // The help viewer keeps track of the program by its window on the taskbar.
    horavell::Win32Help help([&backend] { return backend.applicationWindow(); });
    backend.onShellRestarted = [&shell] {
        if (shell.onRestarted)
            shell.onRestarted();
    };
    horavell::NoClockRemedies remedies;
    horavell::Win32Instance oneCopy;
    horavell::Win32TimeServer timeServers;
    horavell::Win32ThreadSignal saveSignal;
    horavell::Ports ports{horavell::programClock(),
                          profiles,
                          locale,
                          programFiles,
                          shell,
                          osVersion,
                          help,
                          remedies,
                          oneCopy,
                          timeServers,
                          saveSignal};
    return horavell::runHoravell(backend, ports);
}
