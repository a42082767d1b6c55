#include "app/Horavell.h"

#include "toolkit/Application.h"
#include "ui/Main.h"
#include "ui/Pictures.h"

namespace horavell {

int runHoravell(Backend& backend, Ports& ports) {
    Application app(backend);
    // The title names the taskbar entry and captions every message box, so it comes before the
    // main window; the tray icon copies the application's icon as it is made.
    app.setTitle("Horavell");
    app.setIcon(programIcon(app));
    app.setHelpPort(&ports.help);
    TMainForm* mainForm = app.CreateForm<TMainForm>(ports);
    // A second start on the same settings file brings the running copy up and ends here.
    if (!mainForm->claimSettingsFile())
        return 0;
    return app.Run();
}

} // namespace horavell
