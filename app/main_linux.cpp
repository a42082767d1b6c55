// The Linux program: Qt 6 Widgets as the window system and the Linux ports.
#include "app/Horavell.h"
#include "platform/linux/DesktopHelp.h"
#include "platform/linux/IniFileStore.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxClockRemedies.h"
#include "platform/linux/LinuxInstance.h"
#include "platform/linux/LinuxLocale.h"
#include "platform/linux/LinuxOsVersion.h"
#include "platform/linux/LinuxProgramFiles.h"
#include "platform/linux/LinuxThreadSignal.h"
#include "platform/linux/LinuxTimeServer.h"
#include "platform/linux/QtTrayShell.h"
#include "platform/linux/SessionPlatform.h"
#include "platform/linux/TimedatedClient.h"
#include "toolkit/qt/QtBackend.h"

#include <clocale>
#include <cstdio>

#include <QApplication>
#include <QDir>

namespace {

// Qt's Wayland platform plugin lies in one of Qt's plugin folders. The names are compared as
// they are: a wildcard filter would compile a regular expression, whose engine stays resident.
bool waylandPluginInstalled() {
    for (const QString& folder : QCoreApplication::libraryPaths())
        for (const QString& file : QDir(folder + "/platforms").entryList(QDir::Files))
            if (file.startsWith("libqwayland-", Qt::CaseInsensitive) &&
                file.endsWith(".so", Qt::CaseInsensitive))
                return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // The decimal separator and the time format come from the user's locale.
    std::setlocale(LC_ALL, "");
    const horavell::PlatformChoice platform = horavell::choosePlatform(
        {!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"), !qEnvironmentVariableIsEmpty("DISPLAY"),
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), waylandPluginInstalled()});
    if (!platform.error.empty()) {
        std::fprintf(stderr, "%s\n", platform.error.c_str());
        return 1;
    }
    if (!platform.platform.empty())
        qputenv("QT_QPA_PLATFORM", platform.platform.c_str());
    // The desktop finds the windows' icon and name through the program's desktop file.
    QGuiApplication::setDesktopFileName("horavell");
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
    horavell::LinuxInstance instance;
    horavell::LinuxTimeServer timeServers;
    horavell::LinuxThreadSignal saveSignal;
    horavell::Ports ports{clock, profiles, locale,   programFiles, shell,     osVersion,
                          help,  remedies, instance, timeServers,  saveSignal};
    return horavell::runHoravell(backend, ports);
}
