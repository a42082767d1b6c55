// The contract on the Qt backend, on Qt's offscreen platform: the user's keys are Qt's key
// events sent as the window system would send them.
#include "tests/contract/LiveDriver.h"
#include "tests/qt/QtFixture.h"
#include "toolkit/Form.h"
#include "toolkit/Mnemonic.h"
#include "toolkit/qt/QtBackend.h"
#include "toolkit/qt/QtPeer.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>

namespace horavell::contract {
namespace {

Qt::Key qtKey(Key key) {
    switch (key) {
    case Key::Backspace:
        return Qt::Key_Backspace;
    case Key::Tab:
        return Qt::Key_Tab;
    case Key::Enter:
        return Qt::Key_Return;
    case Key::Escape:
        return Qt::Key_Escape;
    case Key::Space:
        return Qt::Key_Space;
    case Key::PageUp:
        return Qt::Key_PageUp;
    case Key::PageDown:
        return Qt::Key_PageDown;
    case Key::End:
        return Qt::Key_End;
    case Key::Home:
        return Qt::Key_Home;
    case Key::Left:
        return Qt::Key_Left;
    case Key::Up:
        return Qt::Key_Up;
    case Key::Right:
        return Qt::Key_Right;
    case Key::Down:
        return Qt::Key_Down;
    case Key::F4:
        return Qt::Key_F4;
    }
    return static_cast<Qt::Key>(key); // letters and digits: their ASCII codes
}

Qt::KeyboardModifiers qtModifiers(ShiftState shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ssAlt)
        modifiers |= Qt::AltModifier;
    if (shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    return modifiers;
}

// Where the keys of the form's window go: its focused control, else the window.
QWidget* keyTarget(const Form& form) {
    if (const Control* focus = form.ActiveControl())
        if (QWidget* widget = qtWidget(*focus))
            return widget;
    return qtWidget(form);
}

class QtDriver : public LiveDriver {
public:
    QtDriver() : m_application(test::qtApplication()) { start(); }
    ~QtDriver() override {
        stop();
        for (const Pipe& pipe : m_pipes) {
            close(pipe.readEnd);
            close(pipe.writeEnd);
        }
    }

    Backend& backend() override { return m_backend; }

    void pressKey(Form& form, Key key, ShiftState shift) override {
        call([&form, key, shift] {
            QTest::keyClick(keyTarget(form), qtKey(key), qtModifiers(shift));
        });
    }
    void type(Form& form, const std::string& text) override {
        for (const char ch : text)
            call([&form, ch] {
                QWidget* target = keyTarget(form);
                if (ch == '\b')
                    QTest::keyClick(target, Qt::Key_Backspace);
                else if (ch >= 0x01 && ch <= 0x1A)
                    QTest::keyClick(target, static_cast<Qt::Key>(Qt::Key_A + ch - 1),
                                    Qt::ControlModifier);
                else
                    QTest::keyClick(target, ch);
            });
    }
    void click(Control& control) override {
        call([&control] { QTest::mouseClick(qtWidget(control), Qt::LeftButton); });
    }
    void copyToClipboard(const std::string& text) override {
        call([text] { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); });
    }
    void answerMessageBox() override {
        attempt([this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return false;
            m_answered = {box->windowTitle().toStdString(), box->text().toStdString()};
            box->button(QMessageBox::Ok)->click();
            return true;
        });
    }
    void chooseMenuItem(const std::string& caption) override {
        pressMenuKey(letterKey(mnemonicLetter(caption)));
    }
    void dismissMenu() override { pressMenuKey(Key::Escape); }
    void pressMenuKey(Key key) override {
        attempt([key] {
            QWidget* menu = QApplication::activePopupWidget();
            if (!menu)
                return false;
            QTest::keyClick(menu, qtKey(key));
            return true;
        });
    }
    // What the window manager does to the main form's window, which stands for the program.
    void minimizeFromTaskbar(Form& mainForm) override {
        call([&mainForm] { qtWidget(mainForm)->setWindowState(Qt::WindowMinimized); });
    }
    void restoreFromTaskbar(Form& mainForm) override {
        call([&mainForm] { qtWidget(mainForm)->setWindowState(Qt::WindowNoState); });
    }

    void moveWindow(Form& form, Point topLeft) override {
        qtWidget(form)->move(topLeft.x, topLeft.y);
    }
    Point windowPosition(const Form& form) override {
        const QPoint corner = qtWidget(form)->frameGeometry().topLeft();
        return {corner.x(), corner.y()};
    }

    bool onScreen(const Form& form) override {
        const QWidget* window = qtWidget(form);
        return window && window->isVisible() && !window->isMinimized();
    }
    bool focused(const Control& control) override {
        const QWidget* widget = qtWidget(control);
        return widget && QApplication::focusWidget() == widget;
    }

    // A pipe's reading end, ready once a byte is written into the other.
    WaitHandle newHandle() override {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe for a handle to wait on";
        m_pipes.push_back({ends[0], ends[1]});
        return ends[0];
    }
    void makeReady(WaitHandle handle) override {
        call([this, handle] {
            for (const Pipe& pipe : m_pipes)
                if (pipe.readEnd == handle && write(pipe.writeEnd, "", 1) != 1)
                    ADD_FAILURE() << "the pipe took no byte";
        });
    }

private:
    struct Pipe {
        int readEnd;
        int writeEnd;
    };

    QApplication& m_application;
    QtBackend m_backend;
    std::vector<Pipe> m_pipes;
};

} // namespace

std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<QtDriver>();
}

} // namespace horavell::contract
