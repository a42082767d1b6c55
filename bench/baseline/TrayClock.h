// What the Qt baselines share: a tray icon and a caption clock on the window they are given.
#pragma once

class QWidget;

namespace horavell::bench {

// Shows `window` titled "Baseline", whose caption then shows the time once a second
// ("Baseline - 09:05:07 "), and an icon in the notification area; runs the event loop of the
// QApplication that the caller made and returns its exit code.
int runTrayClock(QWidget& window);

} // namespace horavell::bench
