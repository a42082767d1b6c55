/*
 * Drives a text field with typed characters, key presses and clicks and checks what its key filter
 * sees and what text results. The fixture offers two fields and a clipboard holding "99", and the
 * first field takes the focus when the form is shown. Input is only queued; checks needed between
 * two steps are queued as calls among them.
 */
#include "toolkit/Edit.h"

#include "ToolkitFixture.h"
#include "toolkit/Button.h"

#include <cctype>

namespace horavell::test {
namespace {

class EditTest : public ToolkitTest {
protected:
    EditTest() {
        form = newForm("Calibration");
        edit = add<Edit>(form, "DriftEdit");
        other = add<Edit>(form, "PeriodEdit");
        backend.clipboard = "99";
    }
    // Digits and backspace only, as the calibration fields take them.
    void digitsOnly() {
        edit->OnKeyPress = [this](Component&, char& key) {
            seen.push_back(key);
            // Setting the key to 0 drops the character. The cast matters because isdigit is
            // undefined for negative char values.
            if (!std::isdigit(static_cast<unsigned char>(key)) && key != '\b')
                key = 0;
        };
    }

    Form* form;
    Edit* edit;
    Edit* other;
    std::string seen;
};

TEST_F(EditTest, EveryTypedCharacterPassesTheFilterControlCharactersIncluded) {
    digitsOnly();
    form->Show();
    backend.typeText("1a2");
    backend.pressKey(letterKey('v'), ssCtrl); // Ctrl+V
    backend.typeText("\x16");                 // the same, typed
    backend.pressKey(Key::Left);              // types nothing
    backend.pressKey(Key::Home);
    backend.pressKey(Key::Backspace);
    backend.typeText("3\t");
    backend.pressKey(Key::Space);
    backend.runQueued();
    EXPECT_EQ(seen, std::string("1a2\x16\x16\b3\t "));
    // The filter drops "a", both pastes, the tab and the space. Left and Home do not move the
    // insertion point here: Backspace takes the 2 from "12", and the 3 then makes "13".
    EXPECT_EQ(edit->Text(), "13");
    EXPECT_EQ(backend.rendered(*edit)->text, "13");
}

TEST_F(EditTest, WithoutAFilterTheFieldTakesWhatANativeOneWould) {
    form->Show();
    backend.typeText("1a");
    backend.pressKey(letterKey('v'), ssCtrl);
    backend.pressKey(Key::Backspace);
    backend.typeText("\x01");
    backend.runQueued();
    // Pasting makes "1a99", Backspace takes one 9, and the control character adds nothing to the
    // text.
    EXPECT_EQ(edit->Text(), "1a9");
}

TEST_F(EditTest, CopyCutAndUndoActOnTheSelectionAsANativeFieldDoes) {
    form->Show();
    backend.typeText("42");
    backend.typeText("\x03"); // no selection: nothing to copy
    backend.call([&] { EXPECT_EQ(backend.clipboard, "99"); });
    backend.pressKey(Key::Tab);
    backend.pressKey(Key::Tab); // back in the field, its text selected
    backend.typeText("\x03\x18");
    backend.call([&] {
        EXPECT_EQ(backend.clipboard, "42");
        EXPECT_EQ(edit->Text(), "");
    });
    // Undo brings back the text that the cut removed.
    backend.typeText("\x1A");
    backend.runQueued();
    EXPECT_EQ(edit->Text(), "42");
}

TEST_F(EditTest, FocusFromTheKeyboardSelectsTheTextAClickDoesNot) {
    edit->setText("10");
    other->setText("7");
    form->Show(); // the focus goes to the first field, its text selected
    backend.typeText("5");
    backend.pressKey(Key::Tab);
    backend.pressKey(Key::Backspace); // clears the selected "7"
    backend.typeText("2");
    backend.click("DriftEdit");
    backend.typeText("0");
    backend.runQueued();
    // The 5 replaces the selected "10". The click back selects nothing, so the 0 is appended
    // instead of replacing the 5.
    EXPECT_EQ(edit->Text(), "50");
    EXPECT_EQ(other->Text(), "2");
}

TEST_F(EditTest, TypedLettersGoToTheFieldNotToAButtonsMnemonic) {
    auto* button = add<Button>(form, "CancelButton");
    button->setCaption("&Cancel");
    int clicks = 0;
    button->OnClick = [&](Component&) { ++clicks; };
    form->Show();
    backend.typeText("c");
    // With Alt the letter goes to the button's mnemonic and adds nothing to the field.
    backend.pressKey(letterKey('c'), ssAlt);
    backend.runQueued();
    EXPECT_EQ(edit->Text(), "c");
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace horavell::test
