/*
 * Drives a headless form with key presses and checks which control takes the focus, which button
 * clicks and what becomes of a typed character. The fixture's buttons write their names into one
 * list, so a test compares that list with the clicks it expects, in order. Keys go in by two
 * roads: through the backend, where runQueued has to run before the results are read, or straight
 * into routeKey and routeChar, whose KeyRoute answer is compared at once. The remaining tests
 * cover handlers that delete their form, the marked letter of a caption, closing by Alt+F4, and
 * hints.
 */
#include "ToolkitFixture.h"
#include "core/Errors.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Edit.h"
#include "toolkit/Panel.h"
#include "toolkit/RadioButton.h"
#include "toolkit/ScrollBar.h"

namespace horavell::test {
namespace {

// A dialog laid out as the calibration dialog is: two fields, OK and Cancel, a radio group,
// created in another order than their tab order.
class FormKeyboardTest : public ToolkitTest {
protected:
    FormKeyboardTest() {
        form = newForm("Dialog");
        group = add<Panel>(form, "Panel1");
        loses = add<RadioButton>(form, "LosesRadioButton", group);
        gains = add<RadioButton>(form, "GainsRadioButton", group);
        drift = add<Edit>(form, "DriftEdit");
        period = add<Edit>(form, "PeriodEdit");
        ok = button("OKBitBtn", "&OK", BitBtnKind::OK);
        cancel = button("CancelBitBtn", "&Cancel", BitBtnKind::Cancel);
        reset = button("ResetButton", "&Reset", BitBtnKind::Custom);
        // The panel was created first but comes last here, so a walk in creation order would reach
        // the radio group before the fields and fail the Tab test.
        drift->setTabOrder(0);
        period->setTabOrder(1);
        ok->setTabOrder(2);
        cancel->setTabOrder(3);
        reset->setTabOrder(4);
        group->setTabOrder(5);
        // Tab enters the group at its checked button, which is why the tests expect
        // GainsRadioButton and never LosesRadioButton.
        gains->setChecked(true);
    }
    // The handler captures the name by value because it runs long after this call has returned.
    BitBtn* button(const std::string& name, const std::string& caption, BitBtnKind kind) {
        auto* b = add<BitBtn>(form, name);
        b->setCaption(caption);
        b->setKind(kind);
        b->OnClick = [this, name](Component&) { clicks.push_back(name); };
        return b;
    }
    // Presses one key, runs the queue and returns the name of the active control, or "none"
    // without one. Each call starts from the focus the last one left, so a row of calls walks
    // through the form.
    std::string focusAfter(Key key, ShiftState shift = ssNone) {
        backend.pressKey(key, shift);
        backend.runQueued();
        return form->ActiveControl() ? form->ActiveControl()->Name() : "none";
    }

    Form* form;
    Panel* group;
    RadioButton* loses;
    RadioButton* gains;
    Edit* drift;
    Edit* period;
    BitBtn* ok;
    BitBtn* cancel;
    BitBtn* reset;
    // Names of the clicked buttons, oldest first. A test that replaces a button's OnClick gets no
    // entry from that button.
    std::vector<std::string> clicks;
};

TEST_F(FormKeyboardTest, ShowFocusesTheFirstInTabOrderOrTheActiveControl) {
    form->Show();
    EXPECT_TRUE(drift->Focused());
    EXPECT_TRUE(backend.rendered(*drift)->focused);
    form->Hide();
    // Set while the form is hidden: the second Show has to keep this choice and not return to the
    // first tab stop.
    form->setActiveControl(ok);
    form->Show();
    EXPECT_TRUE(ok->Focused());
    EXPECT_FALSE(backend.rendered(*drift)->focused);
}

TEST_F(FormKeyboardTest, TabRunsThroughTabStopsByTabOrderParentsInTheirPlace) {
    form->Show();
    // Focus starts on DriftEdit, so six Tabs make a full round and the last one wraps from the
    // radio group to the first field.
    const std::vector<std::string> forward = {"PeriodEdit",  "OKBitBtn",         "CancelBitBtn",
                                              "ResetButton", "GainsRadioButton", "DriftEdit"};
    for (const std::string& name : forward)
        EXPECT_EQ(focusAfter(Key::Tab), name);
    EXPECT_EQ(focusAfter(Key::Tab, ssShift), "GainsRadioButton");
    // A disabled button is passed over in both directions: back from GainsRadioButton to
    // CancelBitBtn, then forward again.
    reset->setEnabled(false);
    EXPECT_EQ(focusAfter(Key::Tab, ssShift), "CancelBitBtn");
    EXPECT_EQ(focusAfter(Key::Tab), "GainsRadioButton");
}

TEST_F(FormKeyboardTest, EnterClicksTheFocusedButtonElseTheDefaultEscTheCancel) {
    struct Case {
        Control* focus;
        Key key;
        std::string clicked;
    };
    // From a field, Enter goes to OK as the default button, but a focused Cancel or Reset takes
    // Enter itself. Escape goes to Cancel even while OK has the focus.
    const Case cases[] = {
        {drift, Key::Enter, "OKBitBtn"},    {cancel, Key::Enter, "CancelBitBtn"},
        {reset, Key::Enter, "ResetButton"}, {drift, Key::Escape, "CancelBitBtn"},
        {ok, Key::Escape, "CancelBitBtn"},  {reset, Key::Space, "ResetButton"},
    };
    form->Show();
    for (const Case& c : cases) {
        clicks.clear();
        form->setActiveControl(c.focus);
        backend.pressKey(c.key);
        backend.runQueued();
        EXPECT_EQ(clicks, std::vector<std::string>{c.clicked}) << c.focus->Name();
    }
    // The last case left the focus on ResetButton, and OK must still be drawn as the default.
    EXPECT_TRUE(backend.rendered(*ok)->isDefault);
    EXPECT_FALSE(backend.rendered(*cancel)->isDefault);
}

TEST_F(FormKeyboardTest, EnterTypesNothingWhenTheDefaultButtonTookIt) {
    std::string seen;
    drift->OnKeyPress = [&](Component&, char& key) { seen += key; };
    form->Show();
    backend.pressKey(Key::Enter);
    // Goes through the backend to take its turn between the two presses: the first Enter finds OK
    // enabled and clicks it, the second finds it disabled and reaches the field's filter as "\r".
    backend.call([&] { ok->setEnabled(false); });
    backend.pressKey(Key::Enter); // no usable default button: the field gets the character
    backend.runQueued();
    EXPECT_EQ(clicks, std::vector<std::string>{"OKBitBtn"});
    EXPECT_EQ(seen, "\r");
}

TEST_F(FormKeyboardTest, MnemonicsClickWithAltAlwaysAndPlainOutsideAnEdit) {
    form->Show();
    // The focus is in DriftEdit. Alt+R clicks Reset from there, while a plain "o" is text although
    // it is OK's letter. Once OK has the focus, a plain "c" clicks Cancel. Alt+X matches no
    // caption and clicks nothing.
    backend.pressKey(letterKey('r'), ssAlt);
    backend.typeText("o"); // into the field
    backend.call([&] { form->setActiveControl(ok); });
    backend.typeText("c");
    backend.pressKey(letterKey('x'), ssAlt);
    backend.runQueued();
    EXPECT_EQ(clicks, (std::vector<std::string>{"ResetButton", "CancelBitBtn"}));
    EXPECT_EQ(drift->Text(), "o");

    clicks.clear();
    // A disabled button's letter clicks nothing, even with Alt.
    cancel->setEnabled(false);
    backend.pressKey(letterKey('c'), ssAlt);
    backend.runQueued();
    EXPECT_TRUE(clicks.empty());
}

// What the keyboard road tells the native field to do with a character that the field's
// filter made `filtered` of.
struct FilteredCase {
    const char* name;
    char typed;
    // What OnKeyPress leaves in its key argument; 0 means that it threw the character away.
    char filtered;
    KeyRoute expected;
};

// Each case installs a filter that swaps the typed character for another and compares the route
// that comes back. A 0 gives Drop and an unchanged character gives Native. A changed one gives
// Edit with a command picked by the new character: ',' made into '.' is an Insert of '.', 'c' made
// into 0x03 is a Copy, and 0x01, which has no command, gives None.
TEST_F(FormKeyboardTest, TheFieldsFilterDecidesWhatTheNativeFieldDoes) {
    using enum KeyRoute::Action;
    const FilteredCase cases[] = {
        {"dropped", 'x', 0, {Drop}},
        {"kept as it came: the field types it itself", '7', '7', {Native}},
        {"another printable character", ',', '.', {Edit, drift, EditCommand::Insert, '.'}},
        {"Backspace", 'b', '\b', {Edit, drift, EditCommand::Backspace, '\b'}},
        {"Ctrl+C", 'c', 0x03, {Edit, drift, EditCommand::Copy, 0x03}},
        {"Ctrl+V", 'v', 0x16, {Edit, drift, EditCommand::Paste, 0x16}},
        {"Ctrl+X", 'x', 0x18, {Edit, drift, EditCommand::Cut, 0x18}},
        {"Ctrl+Z", 'z', 0x1A, {Edit, drift, EditCommand::Undo, 0x1A}},
        {"another control character", 'a', 0x01, {Edit, drift, EditCommand::None, 0x01}},
        {"the last control character", 'a', 0x1F, {Edit, drift, EditCommand::None, 0x1F}},
        {"a space, the first printable one", 'a', ' ', {Edit, drift, EditCommand::Insert, ' '}},
        // As a Windows edit field takes it (Ctrl+Backspace types it there).
        {"DEL", 'a', 0x7F, {Edit, drift, EditCommand::Insert, 0x7F}},
    };
    form->Show();
    for (const FilteredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture refers to an element of the array, which outlives the loop, so the handler
        // left on the field after the last case does not dangle.
        drift->OnKeyPress = [&c](Component&, char& key) {
            EXPECT_EQ(key, c.typed);
            key = c.filtered;
        };
        EXPECT_EQ(form->routeChar(c.typed), c.expected);
    }
    // Outside a field: a mnemonic's letter is used, any other goes to the native window.
    form->setActiveControl(ok);
    EXPECT_EQ(form->routeChar('q'), KeyRoute{Native});
    // The click has already run when routeChar returns, so the check below needs no runQueued.
    EXPECT_EQ(form->routeChar('r'), KeyRoute{Drop});
    EXPECT_EQ(clicks, std::vector<std::string>{"ResetButton"});
}

TEST_F(FormKeyboardTest, AKeyWhoseHandlerFailedOrThatHidItsFormGoesNoFurther) {
    form->Show();
    drift->OnKeyPress = [](Component&, char&) { throw Error("Invalid input"); };
    ok->OnClick = [](Component&) { throw Error("Unable to post time"); };
    // One answer for each of the two errors below, as each is shown in a message box.
    backend.answerMessageBox();
    backend.answerMessageBox();
    EXPECT_EQ(form->routeChar('7'), KeyRoute{KeyRoute::Action::Drop});
    EXPECT_EQ(form->routeKey(Key::Enter, ssNone, '\r'), KeyRoute{KeyRoute::Action::Drop})
        << "the failed default button's Enter types nothing";
    // The thrown texts have no full stop; the box adds one.
    EXPECT_EQ(backend.messageBoxTexts(),
              (std::vector<std::string>{"Invalid input.", "Unable to post time."}));
    // A key that closed the form: its character reaches nothing.
    form->Hide();
    // The OnClick set above records nothing, so an entry in clicks could only come from another
    // button.
    EXPECT_EQ(form->routeChar('r'), KeyRoute{KeyRoute::Action::Drop});
    EXPECT_TRUE(clicks.empty());
}

// A handler may delete its form outright (not through Release): the key goes no further, and
// nothing of the form is touched again (the sanitizer build tells).
TEST_F(ToolkitTest, AKeyWhoseHandlerDeletedItsFormGoesNoFurther) {
    const struct {
        const char* name;
        bool onTheButton; // else on the field
        std::function<void(HeadlessBackend&)> press;
    } cases[] = {
        {"Enter on the field: the default button's click", false,
         [](HeadlessBackend& b) { b.pressKey(Key::Enter); }},
        {"Space on the button", true, [](HeadlessBackend& b) { b.pressKey(Key::Space); }},
        {"the mnemonic's letter", true, [](HeadlessBackend& b) { b.pressKey(letterKey('r')); }},
        {"Alt and the mnemonic's letter", false,
         [](HeadlessBackend& b) { b.pressKey(letterKey('r'), ssAlt); }},
        {"a key on the field: its filter", false,
         [](HeadlessBackend& b) { b.pressKey(letterKey('x')); }},
        {"a character typed into the field: its filter", false,
         [](HeadlessBackend& b) { b.typeText("7"); }},
    };
    for (const auto& c : cases) {
        Form* form = newForm("Dialog");
        auto* field = add<Edit>(form, "Field");
        auto* button = add<BitBtn>(form, "Button");
        button->setCaption("&Reset");
        // This kind makes the button the default one, so Enter in the field reaches its OnClick.
        button->setKind(BitBtnKind::OK);
        // Both handlers destroy the form that owns the control calling them, so each case needs a
        // new form.
        button->OnClick = [form](Component&) { delete form; };
        field->OnKeyPress = [form](Component&, char&) { delete form; };
        // Taken before the key, because the form pointer may not be used afterwards. It expires
        // with the form, which shows the deletion without touching freed memory.
        const std::weak_ptr<void> alive = form->lifetime();
        form->Show();
        // The cast gives both branches the common type Control*, without which the conditional
        // would not compile.
        form->setActiveControl(c.onTheButton ? static_cast<Control*>(button) : field);
        c.press(backend);
        backend.runQueued();
        EXPECT_TRUE(alive.expired()) << c.name;
    }
}

TEST(Mnemonic, IsTheLetterAfterASingleAmpersand) {
    HeadlessBackend backend;
    Application app(backend);
    auto* form = new Form(&app);
    // The letter comes back in upper case. In "Save && &quit" the doubled ampersand is skipped and
    // the single one marks Q; a trailing ampersand has no letter after it and gives 0.
    const std::pair<const char*, char> cases[] = {
        {"&OK", 'O'},         {"C&alibrate...", 'A'}, {"Save && &quit", 'Q'},
        {"Fish && Chips", 0}, {"Trailing&", 0},       {"", 0},
    };
    for (const auto& [caption, letter] : cases) {
        form->setCaption(caption);
        EXPECT_EQ(form->mnemonic(), letter) << caption;
    }
}

TEST_F(FormKeyboardTest, AltF4Closes) {
    bool closed = false;
    // The handler leaves the CloseAction as it came, and the form is then hidden.
    form->OnClose = [&](Component&, CloseAction&) { closed = true; };
    form->Show();
    backend.pressKey(Key::F4, ssAlt);
    backend.runQueued();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->Visible());
}

TEST_F(ToolkitTest, HintsFollowTheFormsSwitchAndTheApplicationsStyle) {
    Form* form = newForm("Main");
    auto* bar = add<ScrollBar>(form, "MainScrollBar");
    bar->setHint("Click on arrows for fine adjustment.");
    form->Show();
    // The bar has its hint already, but nothing is rendered until the form's ShowHint is on.
    EXPECT_EQ(backend.rendered(*bar)->hint, "");
    form->setShowHint(true);
    EXPECT_EQ(backend.rendered(*bar)->hint, "Click on arrows for fine adjustment.");
    EXPECT_EQ(bar->shownHint(), bar->Hint());

    // The two setters below change only the colour and the first number, 500 to 1200; the other
    // two values have to stay.
    EXPECT_EQ(backend.hintStyle(), (HintStyle{Color::InfoBk, 500, 50, 2500}));
    app.setHintColor(Color::Window);
    app.setHintPause(1200);
    EXPECT_EQ(backend.hintStyle(), (HintStyle{Color::Window, 1200, 50, 2500}));
}

} // namespace
} // namespace horavell::test
