// The least a Qt Widgets tray program can be: a window whose caption shows the time once a second
// and an icon in the notification area. The footprint benchmark measures the Linux program
// against it.

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    QWidget window;
    window.resize(320, 120);
    window.setWindowTitle("Baseline");
    window.show();

    QPixmap picture(16, 16);
    picture.fill(Qt::darkBlue);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setToolTip("Baseline");
    icon.show();

    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, [&window] {
        window.setWindowTitle("Baseline - " + QTime::currentTime().toString("HH:mm:ss") + " ");
    });
    timer.start();
    return application.exec();
}
