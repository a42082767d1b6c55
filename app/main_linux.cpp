// The Linux program: Qt 6 Widgets as the window system and the Linux ports.
#include "app/Horavell.h"
#include "platform/linux/DesktopHelp.h"
#include "platform/linux/IniFileStore.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxClockRemedies.h"
#include "platform/linux/LinuxLocale.h"
#include "platform/linux/LinuxOsVersion.h"
#include "platform/linux/LinuxProgramFiles.h"
#include "platform/linux/QtTrayShell.h"
#include "platform/linux/TimedatedClient.h"
#include "toolkit/qt/QtBackend.h"

#include <clocale>

#include <QApplication>

int main(int argc, char** argv) {
    // The decimal separator and the time format come from the user's locale.
    std::setlocale(LC_ALL, "");
    // The windows stand at screen positions of their design and the tray menu opens at the
    // pointer, which a Wayland compositor does not let a client choose: on a Wayland desktop
    // with XWayland the program runs as an X11 client, unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qtApplication(argc, argv);

    horavell::QtBackend backend;
    // The one clock port that can move the system's clock: through timedated on the system bus.
    horavell::TimedatedClient timeService;
    horavell::LinuxClock clock(timeService);
    horavell::IniFileStore profiles;
    horavell::LinuxLocale locale;
    horavell::LinuxProgramFiles programFiles;
    horavell::QtTrayShell shell(backend);
    horavell::LinuxOsVersion osVersion;
    horavell::DesktopHelp help;
    horavell::LinuxClockRemedies remedies(
        horavell::LinuxRemedyPlaces::forProgram(programFiles.programFilePath()));
    horavell::Ports ports{clock, profiles, locale, programFiles, shell, osVersion, help, remedies};
    return horavell::runHoravell(backend, ports);
}
