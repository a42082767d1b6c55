// The keyboard and the mouse on the Qt backend reach the controls' own behaviour: the slider's
// scroll codes, the edit fields' key filter, the forms' Enter, Esc and mnemonics.
#include "tests/qt/QtFixture.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/qt/QtKeyboard.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace horavell::test {
namespace {

class KeyboardTest : public QtTest {
protected:
    KeyboardTest() {
        form->setBounds(100, 100, 300, 120);
        bar->setParent(form);
        bar->setBounds(10, 10, 281, 25);
        bar->setParams(0, -5000, 5000);
        bar->setLargeChange(100);
        bar->OnChange = [this](Component&) { ++changes; };
        digits->setParent(form);
        digits->setBounds(10, 40, 60, 24);
        digits->OnKeyPress = [](Component&, char& key) {
            if (!((key >= '0' && key <= '9') || key == '\b'))
                key = 0;
        };
        plain->setParent(form);
        plain->setBounds(80, 40, 60, 24);
        ok->setParent(form);
        ok->setKind(BitBtnKind::OK);
        ok->setCaption("&OK");
        ok->setBounds(10, 80, 75, 25);
        cancel->setParent(form);
        cancel->setKind(BitBtnKind::Cancel);
        cancel->setCaption("&Cancel");
        cancel->setBounds(90, 80, 75, 25);
        cancel->OnClick = [this](Component&) { ++cancelClicks; };
    }

    // The key pressed in the form's window, while `modal` shows it modally; the modal result.
    int pressDuringModal(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        soon([=, this] { QTest::keyClick(&widget(*form), key, modifiers); });
        return form->ShowModal();
    }

    QRect arrowRect(QStyle::SubControl part) {
        auto& qbar = static_cast<QScrollBar&>(widget(*bar));
        QStyleOptionSlider option;
        option.initFrom(&qbar);
        option.orientation = Qt::Horizontal;
        option.minimum = qbar.minimum();
        option.maximum = qbar.maximum();
        option.sliderPosition = qbar.sliderPosition();
        option.sliderValue = qbar.value();
        option.pageStep = qbar.pageStep();
        option.singleStep = qbar.singleStep();
        option.subControls = QStyle::SC_All;
        return qbar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &qbar);
    }

    Form* form = new Form(&app);
    ScrollBar* bar = new ScrollBar(form);
    Edit* digits = new Edit(form);
    Edit* plain = new Edit(form);
    BitBtn* ok = new BitBtn(form);
    BitBtn* cancel = new BitBtn(form);
    int changes = 0;
    int cancelClicks = 0;
};

TEST_F(KeyboardTest, SliderKeysMoveAsTheScrollCodesSayInEitherDirectionOfTheDesktop) {
    struct Case {
        Qt::Key key;
        int position;
    };
    const Case cases[] = {{Qt::Key_Right, 1},  {Qt::Key_Down, 1},       {Qt::Key_Left, -1},
                          {Qt::Key_Up, -1},    {Qt::Key_PageDown, 100}, {Qt::Key_PageUp, -100},
                          {Qt::Key_End, 5000}, {Qt::Key_Home, -5000}};
    form->Show();
    bar->SetFocus();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        for (const Case& c : cases) {
            bar->setPosition(0);
            QTest::keyClick(&widget(*bar), c.key);
            EXPECT_EQ(bar->Position(), c.position)
                << "key " << c.key << ", direction " << direction;
            EXPECT_EQ(static_cast<QScrollBar&>(widget(*bar)).value(), c.position);
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(KeyboardTest, SliderArrowsAndTroughMoveTowardsTheirSideInEitherDirectionOfTheDesktop) {
    form->Show();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        bar->setPosition(0);
        QTest::mouseClick(&widget(*bar), Qt::LeftButton, {},
                          arrowRect(QStyle::SC_ScrollBarAddLine).center());
        EXPECT_EQ(bar->Position(), 1) << "the right arrow, direction " << direction;
        QTest::mouseClick(&widget(*bar), Qt::LeftButton, {},
                          arrowRect(QStyle::SC_ScrollBarAddPage).center());
        EXPECT_EQ(bar->Position(), 101) << "the trough right of the thumb";
        QTest::mouseClick(&widget(*bar), Qt::LeftButton, {},
                          arrowRect(QStyle::SC_ScrollBarSubLine).center());
        EXPECT_EQ(bar->Position(), 100) << "the left arrow";
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(KeyboardTest, DraggingTheThumbReportsEveryPositionOnTheWay) {
    form->Show();
    std::vector<int> seen;
    bar->OnChange = [&](Component&) { seen.push_back(bar->Position()); };
    QWidget& qbar = widget(*bar);
    const QPoint start = arrowRect(QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(&qbar, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 40; dx += 10)
        QTest::mouseMove(&qbar, start + QPoint(dx, 0));
    QTest::mouseRelease(&qbar, Qt::LeftButton, {}, start + QPoint(40, 0));
    ASSERT_EQ(seen.size(), 4u) << "one change for each move of the thumb";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front(), 0);
    EXPECT_EQ(static_cast<QScrollBar&>(qbar).value(), bar->Position());
}

// A screen reader or another accessibility tool sets the slider's value: the control takes it as
// a move of the user's, clamped as any.
TEST_F(KeyboardTest, AnAccessibilityToolMovesTheSliderAsTheUserDoes) {
    form->Show();
    std::vector<int> seen;
    bar->OnChange = [&](Component&) { seen.push_back(bar->Position()); };
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&widget(*bar));
    ASSERT_NE(access, nullptr);
    ASSERT_NE(access->valueInterface(), nullptr);
    access->valueInterface()->setCurrentValue(250);
    EXPECT_EQ(bar->Position(), 250);
    access->valueInterface()->setCurrentValue(250);
    EXPECT_EQ(seen, std::vector<int>{250});
    EXPECT_EQ(access->valueInterface()->currentValue().toInt(), 250);
}

TEST_F(KeyboardTest, SliderClampsAndFiresItsChangeOnlyWhenThePositionMoves) {
    form->Show();
    bar->setPosition(5000);
    changes = 0;
    QTest::mouseClick(&widget(*bar), Qt::LeftButton, {},
                      arrowRect(QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(bar->Position(), 5000);
    EXPECT_EQ(static_cast<QScrollBar&>(widget(*bar)).value(), 5000);
    EXPECT_EQ(changes, 0);
}

TEST(QtKeysTest, APressTypesItsTextsPrintableCharacterAsAnAnsiWindowGetsIt) {
    qtApplication(); // a key event's keyboard device is the application's
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        char typed;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, " ", ' '},
        {Qt::Key_AsciiTilde, Qt::ShiftModifier, "~", '~'},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x1F)), 0},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x7F)), 0},
        {Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)), 0},
        {Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), '\xE9'},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)), '?'},
        {Qt::Key_Space, Qt::AltModifier, " ", 0},
        {Qt::Key_V, Qt::ControlModifier, "\x16", 0x16},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", '\b'},
    };
    for (const auto& c : cases) {
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(typedChar(press), c.typed)
            << "text U+" << std::hex << int(c.text.at(0).unicode());
    }
}

TEST_F(KeyboardTest, EditFilterDiscardsCharactersAndTheClipboardShortcuts) {
    form->Show();
    QGuiApplication::clipboard()->setText("77x");
    digits->SetFocus();
    QLineEdit& field = static_cast<QLineEdit&>(widget(*digits));
    QTest::keyClicks(&field, "1a2-. 3");
    EXPECT_EQ(digits->Text(), "123");
    EXPECT_EQ(field.text(), "123");
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(digits->Text(), "123") << "Ctrl+V, Ctrl+X and Ctrl+Z arrive as characters and go";
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(digits->Text(), "12");
    QTest::keyClick(&field, Qt::Key_Left);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(digits->Text(), "1") << "keys that type no character are the field's own";
}

TEST_F(KeyboardTest, EditFilterSeesWhatAFieldWouldTypeWithAltHeld) {
    // Qt's line edit types a letter with Alt held (or with Alt that Qt believes held after keys
    // another client sent): no mnemonic takes it, and it meets the filter like any other.
    plain->OnKeyPress = [](Component&, char& key) {
        if (key == 'x')
            key = 'y';
    };
    form->Show();
    struct Case {
        Edit* field;
        Qt::Key key;
        const char* text;
    } cases[] = {{digits, Qt::Key_X, ""}, {digits, Qt::Key_7, "7"}, {plain, Qt::Key_X, "y"}};
    for (const Case& c : cases) {
        c.field->setText("");
        c.field->SetFocus();
        QTest::keyClick(&widget(*c.field), c.key, Qt::AltModifier);
        EXPECT_EQ(c.field->Text(), c.text) << "Alt+" << QTest::toString(c.key);
    }
}

TEST_F(KeyboardTest, EditGivenTheFocusByTabOrTheProgramIsReplacedByTyping) {
    digits->setText("12");
    plain->setText("ab");
    form->Show();
    digits->SetFocus();
    QTest::keyClicks(&widget(*digits), "3");
    EXPECT_EQ(digits->Text(), "3");
    QTest::keyClick(&widget(*form), Qt::Key_Tab);
    ASSERT_EQ(form->ActiveControl(), plain);
    QTest::keyClicks(&widget(*plain), "c");
    EXPECT_EQ(plain->Text(), "c");
}

TEST_F(KeyboardTest, EditWithoutFilterPastesAndTypesWhatAFilterPutsInstead) {
    form->Show();
    QGuiApplication::clipboard()->setText("77");
    plain->SetFocus();
    QLineEdit& field = static_cast<QLineEdit&>(widget(*plain));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain->Text(), "77");
    plain->OnKeyPress = [](Component&, char& key) {
        if (key == 'x')
            key = 'y';
    };
    QTest::keyClicks(&field, "ax");
    EXPECT_EQ(plain->Text(), "77ay");
}

// A handler may delete its form outright: the key goes no further, and nothing of the form is
// touched again (the sanitizer build tells).
TEST_F(QtTest, AKeyWhoseHandlerDeletedItsFormGoesNoFurther) {
    const struct {
        const char* name;
        bool onTheButton; // else on the field
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Enter on the field: the default button's click", false, Qt::Key_Return, {}},
        {"Space on the button", true, Qt::Key_Space, {}},
        {"the mnemonic's letter", true, Qt::Key_R, {}},
        {"Alt and the mnemonic's letter", false, Qt::Key_R, Qt::AltModifier},
        {"a character typed into the field: its filter", false, Qt::Key_7, {}},
        {"Alt and a letter on the field: its filter", false, Qt::Key_X, Qt::AltModifier},
    };
    for (const auto& c : cases) {
        auto* form = new Form(&app);
        form->setBounds(100, 100, 200, 80);
        auto* field = new Edit(form);
        field->setParent(form);
        field->setBounds(10, 10, 60, 24);
        auto* button = new BitBtn(form);
        button->setParent(form);
        button->setBounds(10, 40, 75, 25);
        button->setCaption("&Reset");
        button->setKind(BitBtnKind::OK);
        button->OnClick = [form](Component&) { delete form; };
        field->OnKeyPress = [form](Component&, char&) { delete form; };
        const std::weak_ptr<void> alive = form->lifetime();
        form->Show();
        Control* focus = c.onTheButton ? static_cast<Control*>(button) : field;
        focus->SetFocus();
        QTest::keyClick(&widget(*focus), c.key, c.modifiers);
        EXPECT_TRUE(alive.expired()) << c.name;
    }
}

TEST_F(KeyboardTest, EnterAndEscCloseTheModalFormAsItsButtonsSay) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool focusCancel;
        int result;
    };
    const Case cases[] = {
        {"Enter clicks the default button", Qt::Key_Return, {}, false, mrOk},
        {"keypad Enter too", Qt::Key_Enter, Qt::KeypadModifier, false, mrOk},
        {"Esc clicks the cancel button", Qt::Key_Escape, {}, false, mrCancel},
        {"Enter clicks the focused button", Qt::Key_Return, {}, true, mrCancel},
        {"Alt+C clicks Cancel", Qt::Key_C, Qt::AltModifier, false, mrCancel},
        {"Alt+O clicks OK", Qt::Key_O, Qt::AltModifier, false, mrOk},
        {"a plain C clicks Cancel while no edit field has the focus",
         Qt::Key_C,
         {},
         false,
         mrCancel},
    };
    for (const Case& c : cases) {
        cancelClicks = 0;
        form->setActiveControl(c.focusCancel ? static_cast<Control*>(cancel)
                                             : static_cast<Control*>(ok));
        EXPECT_EQ(pressDuringModal(c.key, c.modifiers), c.result) << c.what;
        EXPECT_EQ(cancelClicks, c.result == mrCancel ? 1 : 0) << c.what << ": clicked once";
        EXPECT_FALSE(widget(*form).isVisible()) << c.what;
    }
}

TEST_F(KeyboardTest, TheFocusedButtonOrElseTheDefaultOneIsDrawnAsWhatEnterClicks) {
    form->Show();
    auto& okButton = static_cast<QPushButton&>(widget(*ok));
    auto& cancelButton = static_cast<QPushButton&>(widget(*cancel));
    cancel->SetFocus();
    EXPECT_TRUE(cancelButton.isDefault());
    EXPECT_FALSE(okButton.isDefault());
    digits->SetFocus();
    EXPECT_TRUE(okButton.isDefault());
    EXPECT_FALSE(cancelButton.isDefault());
}

TEST_F(KeyboardTest, TabRunsThroughTheFormsTabOrder) {
    form->Show();
    ok->SetFocus();
    QTest::keyClick(&widget(*form), Qt::Key_Tab);
    EXPECT_EQ(form->ActiveControl(), cancel);
    QTest::keyClick(&widget(*form), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(form->ActiveControl(), ok);
}

} // namespace
} // namespace horavell::test
