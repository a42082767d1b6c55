// What assistive technology finds and does on the Qt backend: painted controls named by their
// captions, and values, actions and texts set through Qt's accessibility interfaces reaching the
// controls' own input, once each, as the mouse and the keyboard do.
#include "tests/qt/QtFixture.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Label.h"
#include "toolkit/ListBox.h"
#include "toolkit/Panel.h"
#include "toolkit/RadioButton.h"
#include "toolkit/ScrollBar.h"

#include <QAccessible>
#include <QTest>

namespace horavell::test {
namespace {

class AccessibilityTest : public QtTest {
protected:
    AccessibilityTest() {
        form->setBounds(100, 100, 400, 200);
        form->setCaption("Horavell - Calibration");
        panel->setParent(form);
        panel->setBounds(0, 0, 120, 60);
        loses->setParent(panel);
        loses->setBounds(2, 1, 49, 17);
        loses->setCaption("loses");
        gains->setParent(panel);
        gains->setBounds(2, 20, 53, 17);
        gains->setCaption("gains");
        for (RadioButton* radio : {loses, gains})
            radio->OnClick = [this](Component& sender) { clicked.push_back(&sender); };
        loses->setChecked(true);
        bar->setParent(form);
        bar->setBounds(130, 10, 200, 25);
        bar->setParams(0, -5000, 5000);
        bar->OnChange = [this](Component&) { ++barChanges; };
        drift->setParent(form);
        drift->setBounds(130, 40, 60, 24);
        drift->OnChange = [this](Component&) { ++driftChanges; };
        form->Show();
    }

    QAccessibleInterface& accessible(const Control& control) {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(&widget(control));
        if (!found)
            throw std::logic_error("no accessible interface");
        return *found;
    }

    // Dispatches until `done` holds, or until the fixture's watchdog ended a wait that failed.
    void waitFor(const std::function<bool()>& done) {
        runUntil([&] { return done() || app.Terminated(); });
    }

    Form* form = new Form(&app);
    Panel* panel = new Panel(form);
    RadioButton* loses = new RadioButton(panel);
    RadioButton* gains = new RadioButton(panel);
    ScrollBar* bar = new ScrollBar(form);
    Edit* drift = new Edit(form);
    std::vector<Component*> clicked;
    int barChanges = 0;
    int driftChanges = 0;
};

TEST_F(AccessibilityTest, PaintedControlsAreNamedByTheirCaptionsAsTheyRead) {
    auto* label = new Label(form);
    label->setParent(form);
    label->setCaption("My computer clock ");
    auto* box = new GroupBox(form);
    box->setParent(form);
    box->setCaption("&Options");
    struct Case {
        const Control* control;
        QAccessible::Role role;
        QString name;
    };
    const Case cases[] = {
        {label, QAccessible::StaticText, "My computer clock "},
        {box, QAccessible::Grouping, "Options"},
        {panel, QAccessible::Pane, ""},
        {form, QAccessible::Dialog, "Horavell - Calibration"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface& found = accessible(*c.control);
        EXPECT_EQ(found.role(), c.role) << c.name.toStdString();
        EXPECT_EQ(found.text(QAccessible::Name), c.name);
    }
    label->setCaption("Your computer's time will run at its usual speed.");
    EXPECT_EQ(accessible(*label).text(QAccessible::Name),
              "Your computer's time will run at its usual speed.");
}

// A line of the list is read cell by cell after the columns' headings, also once it changed.
TEST_F(AccessibilityTest, ListLinesAreReadAfterTheirColumnsHeadings) {
    auto* list = new ListBox(form);
    list->setParent(form);
    list->setBounds(130, 70, 200, 90);
    list->setAccessibleName("Time checks");
    list->setItems({"2026-12-19   -4.0 s"});
    list->setColumns({"Date", "PC ahead"});
    const auto line = [&](int index) {
        QAccessibleInterface* item = accessible(*list).child(index);
        return item ? item->text(QAccessible::Name) : QString("(none)");
    };
    EXPECT_EQ(accessible(*list).text(QAccessible::Name), "Time checks");
    EXPECT_EQ(line(0), "Date 2026-12-19, PC ahead -4.0 s");
    list->setItems({"2026-12-19   -4.0 s", "2026-12-21   +0.0 s   time server"});
    EXPECT_EQ(line(1), "Date 2026-12-21, PC ahead +0.0 s, time server");
}

TEST_F(AccessibilityTest, ASliderValueSetFromOutsideMovesThePositionAndRunsOnChangeOnce) {
    QAccessibleValueInterface* value = accessible(*bar).valueInterface();
    ASSERT_NE(value, nullptr);
    value->setCurrentValue(300);
    EXPECT_EQ(bar->Position(), 300);
    EXPECT_EQ(barChanges, 1);
    value->setCurrentValue(300);
    EXPECT_EQ(barChanges, 1) << "the same value is no change";
}

TEST_F(AccessibilityTest, ARadioButtonToggledFromOutsideIsClickedOnceAsByTheMouse) {
    QAccessibleActionInterface* action = accessible(*gains).actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    action->doAction(QAccessibleActionInterface::toggleAction());
    waitFor([this] { return !clicked.empty(); });
    EXPECT_TRUE(gains->Checked());
    EXPECT_FALSE(loses->Checked());
    EXPECT_EQ(clicked, std::vector<Component*>{gains});

    QTest::mouseClick(&widget(*loses), Qt::LeftButton);
    QTest::mouseClick(&widget(*loses), Qt::LeftButton);
    bool settled = false;
    soon([&] { settled = true; });
    waitFor([&] { return settled; });
    EXPECT_TRUE(loses->Checked());
    EXPECT_EQ(clicked, (std::vector<Component*>{gains, loses, loses}))
        << "each click of the mouse is one click, also on a button that is on";
}

TEST_F(AccessibilityTest, TextSetIntoAnEditFieldFromOutsideIsItsTextAsTypedTextIs) {
    QAccessibleEditableTextInterface* editable = accessible(*drift).editableTextInterface();
    ASSERT_NE(editable, nullptr);
    accessible(*drift).setText(QAccessible::Value, "36");
    EXPECT_EQ(drift->Text(), "36");
    EXPECT_EQ(driftChanges, 1);
    editable->insertText(2, "5");
    EXPECT_EQ(drift->Text(), "365");
    QTest::keyClick(&widget(*drift), Qt::Key_1);
    EXPECT_EQ(drift->Text(), "3651");
    EXPECT_EQ(driftChanges, 3) << "one change for each edit";
    drift->setText("0");
    EXPECT_EQ(driftChanges, 4) << "the program's own text is one change";
}

} // namespace
} // namespace horavell::test
