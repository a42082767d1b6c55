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
    app.CreateForm<TMainForm>(ports);
    return app.Run();
}

} // namespace horavell
