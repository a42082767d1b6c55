#include "TrayClock.h"

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QWidget>

namespace horavell::bench {

int runTrayClock(QWidget& window) {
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
    return QApplication::exec();
}

} // namespace horavell::bench
