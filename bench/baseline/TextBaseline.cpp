// The tray baseline with as much text in its window as the Linux program's main window shows:
// three labels (16 px upright and italic, a 13 px sentence) and four push buttons, in the
// desktop's sans-serif face. Beside the bare baseline it shows what drawing text costs a Qt
// program.

#include "TrayClock.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

QFont sansSerif(int pixels, bool italic) {
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setItalic(italic);
    return font;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setFont(sansSerif(13, false));
    QWidget window;
    window.resize(424, 108);

    QLabel slower("Slower", &window);
    slower.setFont(sansSerif(16, false));
    slower.setGeometry(12, 16, 48, 18);
    QLabel faster("Faster", &window);
    faster.setFont(sansSerif(16, true));
    faster.setGeometry(360, 16, 53, 19);
    QLabel sentence("Your computer's time will run at its usual speed.", &window);
    sentence.setGeometry(0, 52, 424, 20);

    struct ButtonDesign {
        const char* caption;
        int left;
        int width;
    };
    const ButtonDesign designs[] = {
        {"&OK", 0, 81}, {"&Cancel", 84, 85}, {"&Reset", 228, 91}, {"C&alibrate...", 324, 97}};
    for (const ButtonDesign& design : designs)
        (new QPushButton(design.caption, &window))->setGeometry(design.left, 80, design.width, 25);
    return horavell::bench::runTrayClock(window);
}
