// Dialogs and message boxes on the Qt backend belong to the window they open over, as the window
// manager sees it; the owner of a modal form keeps its look and loses only its input; a dialog
// never stays minimised; the keyboard goes back to the control that had it.
#include "core/Errors.h"
#include "tests/qt/QtFixture.h"
#include "toolkit/Button.h"
#include "toolkit/Form.h"
#include "toolkit/Label.h"

#include <QMessageBox>
#include <QTest>
#include <QWindow>

namespace horavell::test {
namespace {

class OwnedWindowsTest : public QtTest {
protected:
    OwnedWindowsTest() {
        main->setBounds(50, 50, 300, 100);
        label->setParent(main);
        label->setBounds(10, 10, 100, 20);
        label->setCaption("Slower");
        first->setParent(main);
        first->setBounds(10, 40, 75, 25);
        first->OnClick = [this](Component&) { ++mainClicks; };
        second->setParent(main);
        second->setBounds(90, 40, 75, 25);
        dialog->setBounds(100, 100, 200, 60);
    }

    static QMessageBox* openBox() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                return box;
        return nullptr;
    }

    static QWindow* ownerOf(QWidget& window) { return window.windowHandle()->transientParent(); }

    // Runs `during` while the dialog is shown modally, then ends the dialog.
    void whileModal(const std::function<void()>& during) {
        soon([=, this] {
            during();
            dialog->setModalResult(mrCancel);
        });
        dialog->ShowModal();
    }

    // Dispatches until `done` holds, or until the fixture's watchdog ended a wait that failed.
    void waitFor(const std::function<bool()>& done) {
        runUntil([&] { return done() || app.Terminated(); });
    }

    Form* main = app.CreateForm<Form>();
    Label* label = new Label(main);
    Button* first = new Button(main);
    Button* second = new Button(main);
    Form* dialog = createForm<Form>(&app);
    int mainClicks = 0;
};

TEST_F(OwnedWindowsTest, AModalFormBelongsToTheMainFormWhichKeepsItsLookAndTakesNoInput) {
    main->Show();
    whileModal([this] {
        QWidget& window = widget(*dialog);
        EXPECT_EQ(ownerOf(window), widget(*main).windowHandle());
        EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(widget(*label).isEnabled()) << "a disabled owner is drawn as it was";
        EXPECT_TRUE(widget(*first).isEnabled());
        QTest::mouseClick(&widget(*first), Qt::LeftButton);
        QTest::keyClick(&widget(*first), Qt::Key_Space);
    });
    EXPECT_EQ(mainClicks, 0) << "the owner took input while the dialog was open";
    QTest::mouseClick(&widget(*first), Qt::LeftButton);
    EXPECT_EQ(mainClicks, 1) << "the owner takes input again once the dialog closed";
}

TEST_F(OwnedWindowsTest, AMessageBoxBelongsToTheFormThatTakesInputElseToTheMainFormOnScreen) {
    app.setTitle("Horavell");
    const auto showBox = [this] {
        QWindow* owner = nullptr;
        soon([&] {
            if (QMessageBox* box = openBox()) {
                owner = ownerOf(*box);
                box->accept();
            }
        });
        app.ShowException(Error("Floating point division by zero"));
        return owner;
    };
    main->Show();
    EXPECT_EQ(showBox(), widget(*main).windowHandle()) << "from the main window";
    QWindow* fromDialog = nullptr;
    whileModal([&] { fromDialog = showBox(); });
    EXPECT_EQ(fromDialog, widget(*dialog).windowHandle()) << "from the modal dialog";
    main->Hide();
    EXPECT_EQ(showBox(), nullptr) << "while no window is on the screen";
}

TEST_F(OwnedWindowsTest, ADialogMinimisedOnItsOwnByTheWindowManagerComesBack) {
    int minimizes = 0;
    app.OnMinimize = [&](Component&) { ++minimizes; };
    main->Show();
    bool back = false;
    whileModal([&] {
        widget(*dialog).setWindowState(Qt::WindowMinimized);
        waitFor([&] { return !widget(*dialog).isMinimized(); });
        back = widget(*dialog).isVisible() && widget(*main).isVisible();
    });
    EXPECT_TRUE(back);
    EXPECT_EQ(minimizes, 0) << "a dialog's minimise is no taskbar command";
}

TEST_F(OwnedWindowsTest, TheKeyboardGoesBackToTheControlThatHadItWhenADialogOrBoxCloses) {
    main->Show();
    widget(*main).activateWindow();
    waitFor([this] { return widget(*main).isActiveWindow(); });
    second->SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), &widget(*second));
    whileModal([this] { waitFor([this] { return widget(*dialog).isActiveWindow(); }); });
    waitFor([this] { return widget(*main).isActiveWindow(); });
    EXPECT_EQ(QApplication::focusWidget(), &widget(*second)) << "after the dialog";

    soon([] {
        if (QMessageBox* box = openBox())
            box->accept();
    });
    app.MessageBox("Unable to open Help file)", "Horavell");
    waitFor([this] { return widget(*main).isActiveWindow(); });
    EXPECT_EQ(QApplication::focusWidget(), &widget(*second)) << "after the message box";
}

} // namespace
} // namespace horavell::test
