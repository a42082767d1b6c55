// The least a Qt Widgets tray program can be: an empty window whose caption shows the time once a
// second and an icon in the notification area. The footprint benchmark measures the Linux program
// against it.

#include "TrayClock.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(320, 120);
    return horavell::bench::runTrayClock(window);
}
