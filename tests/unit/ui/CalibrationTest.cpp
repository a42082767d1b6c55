#include "ui/Calibration.h"

#include "core/Correction.h"
#include "tests/support/CalibrationEntries.h"
#include "tests/unit/ui/DialogFixture.h"
#include "tests/unit/ui/ProgramFixture.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/RadioButton.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/Timer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {
namespace {

using test::operator<<;

// What the user puts into the dialog. The texts are typed keys ("\b" empties a field whose text
// is selected); a field reached by Tab or shown with the focus has its text selected, so typing
// replaces it.
struct Entries {
    bool loses = true;
    std::string drift;
    bool seconds = true;
    std::string period;
    bool days = true;
};

std::ostream& operator<<(std::ostream& out, const Entries& e) {
    return printCalibration(out, e);
}

// Queues the entries as a user makes them, starting from the focus in DriftEdit as the dialog is
// shown.
void enterEntries(HeadlessBackend& backend, const Entries& e) {
    backend.typeText(e.drift);
    backend.pressKey(Key::Tab);
    backend.typeText(e.period);
    backend.click(e.loses ? "LosesRadioButton" : "GainsRadioButton");
    backend.click(e.seconds ? "SecondsRadioButton" : "MinutesRadioButton");
    backend.click(e.days ? "DaysRadioButton" : "WeeksRadioButton");
}

class CalibrationDialog : public DialogTest {
protected:
    CalibrationDialog() {
        slider = new ScrollBar(owner);
        slider->setName("MainScrollBar");
        slider->setParent(owner);
        slider->setParams(0, -5000, 5000);
        slider->OnChange = [this](Component&) { ++sliderChanges; };
    }

    void openDialog() { open<TCalibrationForm>(state, placeRate); }
    TCalibrationForm& dialog() { return static_cast<TCalibrationForm&>(*openings.back().dialog); }

    void enter(const Entries& e) { enterEntries(backend, e); }

    // Text pasted through the field's context menu, which the key filter never sees.
    void paste(Edit* TCalibrationForm::*field, const std::string& text) {
        backend.call([this, field, text] { (dialog().*field)->textEdited(text); });
    }

    // The dialog's controls as the user sees them, while it is open.
    struct Shown {
        bool loses, gains, seconds, minutes, days, weeks;
        std::string drift, period;
        std::string focus;
    };
    void look(Shown& shown) {
        backend.call([this, &shown] {
            TCalibrationForm& d = dialog();
            shown = {d.LosesRadioButton->Checked(),
                     d.GainsRadioButton->Checked(),
                     d.SecondsRadioButton->Checked(),
                     d.MinutesRadioButton->Checked(),
                     d.DaysRadioButton->Checked(),
                     d.WeeksRadioButton->Checked(),
                     d.DriftEdit->Text(),
                     d.PeriodEdit->Text(),
                     focusedName()};
        });
    }

    CorrectionState state;
    ScrollBar* slider = nullptr;
    int sliderChanges = 0;
    std::vector<double> placedRates;
    // The main window's road to the slider, as far as the dialog sees it.
    PlaceSliderRate placeRate = [this](double tweak) {
        slider->setPosition(TweakToPosition(tweak, slider->Max()));
        placedRates.push_back(tweak);
    };
};

TEST_F(CalibrationDialog, ShowsTheEntriesWithTheFocusInTheDrift) {
    const Calibration stored[] = {{true, 0, true, 1, true}, {false, -7, false, 0, false}};
    for (const Calibration& c : stored) {
        setCalibration(state, c);
        Shown shown{};
        openDialog();
        look(shown);
        backend.clickCloseBox();
        backend.runQueued();

        SCOPED_TRACE(::testing::PrintToString(c));
        EXPECT_EQ(shown.loses, c.loses);
        EXPECT_EQ(shown.gains, !c.loses);
        EXPECT_EQ(shown.drift, std::to_string(c.drift));
        EXPECT_EQ(shown.seconds, c.seconds);
        EXPECT_EQ(shown.minutes, !c.seconds);
        EXPECT_EQ(shown.period, std::to_string(c.period));
        EXPECT_EQ(shown.days, c.days);
        EXPECT_EQ(shown.weeks, !c.days);
        EXPECT_EQ(shown.focus, "DriftEdit");
    }
}

TEST_F(CalibrationDialog, IsPlacedAtItsScreenPositionWithItsFont) {
    Rect bounds;
    FormPosition position{};
    Font font;
    std::string caption;
    openDialog();
    backend.call([&] {
        const HeadlessBackend::Rendered* shown = backend.rendered(dialog());
        ASSERT_NE(shown, nullptr);
        bounds = shown->bounds;
        position = shown->formPosition;
        font = shown->font;
        caption = shown->text;
    });
    backend.pressKey(Key::Escape);
    backend.runQueued();

    EXPECT_EQ(caption, "Horavell - Calibration");
    EXPECT_EQ(bounds, (Rect{208, 125, 436, 79}));
    EXPECT_EQ(position, FormPosition::Designed);
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.height, 13);
}

TEST_F(CalibrationDialog, TabRunsThroughTheFieldsTheButtonsAndTheGroups) {
    state.CalibLoses = false; // Tab lands on a group at its checked button
    std::vector<std::string> focus;
    openDialog();
    for (int i = 0; i < 8; ++i) {
        backend.pressKey(Key::Tab);
        backend.call([&] { focus.push_back(focusedName()); });
    }
    backend.pressKey(Key::Escape);
    backend.runQueued();

    // The time-check button comes last, so the designed order stays as it was before it.
    EXPECT_EQ(focus,
              (std::vector<std::string>{"PeriodEdit", "OKBitBtn", "CancelBitBtn",
                                        "GainsRadioButton", "SecondsRadioButton", "DaysRadioButton",
                                        "TimeChecksButton", "DriftEdit"}));
}

struct TableCase {
    Entries entries;
    int position;         // where the slider ends
    std::string sentence; // what the main window then reads
    std::string saved;    // the rate in force after the main window's OK, as the file holds it
};

std::ostream& operator<<(std::ostream& out, const TableCase& c) {
    return out << c.entries << " -> " << c.position;
}

std::string faster(const std::string& percent) {
    return "Your computer's time will run " + percent + "% faster than usual.";
}
std::string slower(const std::string& percent) {
    return "Your computer's time will run " + percent + "% slower than usual.";
}
const std::string Usual = "Your computer's time will run at its usual speed.";

// The program's own main window opens the dialog from its Calibrate button.
class CalibrationTable : public ProgramTest, public ::testing::WithParamInterface<TableCase> {};

// OK stores the entries and puts the rate they derive on the slider exactly: the slider at its
// position rounded half to even and stopped at the slider's end, the sentence reading the exact
// rate; the rate in force stays as it was until the main window's OK, which applies it exactly.
TEST_P(CalibrationTable, OkStoresTheEntriesAndMovesTheSlider) {
    const TableCase& c = GetParam();
    putSetting("DateTime", "Tweak millisecs", "12.7");
    backend.click("CalibrateBitBtn");
    enterEntries(backend, c.entries);
    backend.click("OKBitBtn");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.CalibrationForm, nullptr);
        EXPECT_EQ(form.MainScrollBar->Position(), c.position);
        EXPECT_EQ(form.TextLabel->Caption(), c.sentence);
        EXPECT_EQ(calibrationOf(form.state()),
                  (Calibration{c.entries.loses, std::stoi(c.entries.drift), c.entries.seconds,
                               std::stoi(c.entries.period), c.entries.days}));
        EXPECT_EQ(form.state().AppliedTweak, 12.7);
        EXPECT_EQ(form.state().SliderTweak,
                  CalibrationToTweak(c.entries.loses, std::stoi(c.entries.drift), c.entries.seconds,
                                     std::stoi(c.entries.period), c.entries.days));
    });
    backend.click("OKBitBtn");
    chooseFromTray("&Exit");
    run();
    EXPECT_TRUE(backend.messageBoxTexts().empty());
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), c.saved);
}

// The rate in force, 12.7, puts the slider at 13 before the dialog opens.
INSTANTIATE_TEST_SUITE_P(
    DriftsOverDaysAndWeeks, CalibrationTable,
    ::testing::Values(
        TableCase{{false, "5", true, "1", true}, -69, slower("0.0058"), "-69.4444444444444"},
        TableCase{{true, "1", true, "1", true}, 14, faster("0.0012"), "13.8888888888889"},
        TableCase{{true, "2", true, "1", true}, 28, faster("0.0023"), "27.7777777777778"},
        TableCase{{true, "9", true, "1", true}, 125, faster("0.0104"), "125"},
        TableCase{{true, "3", true, "2", true}, 21, faster("0.0017"), "20.8333333333333"},
        TableCase{{true, "9", true, "2", true}, 62, faster("0.0052"), "62.5"},    // 62.5 asked
        TableCase{{true, "27", true, "2", true}, 188, faster("0.0156"), "187.5"}, // 187.5 asked
        TableCase{{true, "36", true, "1", true}, 500, faster("0.0417"), "500"},
        TableCase{{false, "30", true, "1", false}, -60, slower("0.0050"), "-59.5238095238095"},
        TableCase{{true, "1", false, "1", false}, 119, faster("0.0099"), "119.047619047619"},
        TableCase{{false, "1", false, "1", true}, -833, slower("0.0694"), "-833.333333333333"},
        TableCase{{true, "5", false, "1", true}, 4167, faster("0.3472"), "4166.66666666667"},
        TableCase{{true, "10", false, "1", true},
                  5000,
                  faster("0.6944"),
                  "8333.33333333333"}, // 8333 asked
        TableCase{{true, "0", true, "1", true}, 0, Usual, "0"},
        TableCase{{true, "1", true, "2000000", true}, 0, Usual, "6.94444444444444E-6"}));

// Where the slider already stands on the derived position, it reports no change.
TEST_F(CalibrationDialog, OkLeavesASliderThatIsAlreadyInPlaceAlone) {
    openDialog();
    enter({true, "0", true, "1", true});
    backend.click("OKBitBtn");
    backend.runQueued();

    EXPECT_EQ(openings.at(0).result, mrOk);
    EXPECT_EQ(slider->Position(), 0);
    EXPECT_EQ(sliderChanges, 0);
}

// The entries stored before the failing step stay stored; the slider moves only when all went
// well. Each case starts from the calibration below, unlike every entry the cases make.
constexpr Calibration Before{true, 4, true, 3, true};

struct FailureCase {
    Entries entries;
    std::optional<std::string> pastedDrift;
    std::string box; // "" for none
    int stored;      // how many entries, in the order OK reads them, were stored
    int position;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.entries << (c.pastedDrift ? " pasted drift '" + *c.pastedDrift + "'" : "")
               << " -> '" << c.box << "'";
}

class CalibrationFailure : public CalibrationDialog,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CalibrationFailure, ShowsOneErrorBoxAndStillClosesWithOk) {
    const FailureCase& c = GetParam();
    setCalibration(state, Before);
    slider->setPosition(300);
    sliderChanges = 0;
    openDialog();
    enter(c.entries);
    if (c.pastedDrift)
        paste(&TCalibrationForm::DriftEdit, *c.pastedDrift);
    backend.click("OKBitBtn");
    if (!c.box.empty())
        backend.answerMessageBox();
    backend.runQueued();

    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].result, mrOk);
    if (c.box.empty()) {
        EXPECT_TRUE(backend.messageBoxTexts().empty());
    } else {
        ASSERT_EQ(backend.messageBoxes().size(), 1u);
        EXPECT_EQ(backend.messageBoxes()[0].title, "Horavell");
        EXPECT_EQ(backend.messageBoxes()[0].text, c.box);
        EXPECT_EQ(backend.messageBoxes()[0].icon, MessageBoxIcon::Error);
    }
    const std::string drift = c.pastedDrift.value_or(c.entries.drift);
    Calibration expected = Before;
    if (c.stored >= 1)
        expected.loses = c.entries.loses;
    if (c.stored >= 2)
        expected.drift = std::stoi(drift);
    if (c.stored >= 3)
        expected.seconds = c.entries.seconds;
    if (c.stored >= 4)
        expected.period = std::stoi(c.entries.period);
    if (c.stored >= 5)
        expected.days = c.entries.days;
    EXPECT_EQ(calibrationOf(state), expected);
    EXPECT_EQ(slider->Position(), c.position);
    EXPECT_EQ(sliderChanges, c.position == 300 ? 0 : 1);
    EXPECT_EQ(placedRates.size(), c.box.empty() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    FailureTable, CalibrationFailure,
    ::testing::Values(
        FailureCase{
            {false, "\b", false, "2", false}, {}, "'' is not a valid integer value.", 1, 300},
        FailureCase{{false, "1", false, "2", false},
                    "12abc",
                    "'12abc' is not a valid integer value.",
                    1,
                    300},
        FailureCase{{false, "2147483648", false, "2", false},
                    {},
                    "'2147483648' is not a valid integer value.",
                    1,
                    300},
        FailureCase{
            {false, "5", false, "\b", false}, {}, "'' is not a valid integer value.", 3, 300},
        FailureCase{{false, "5", false, "99999999999", false},
                    {},
                    "'99999999999' is not a valid integer value.",
                    3,
                    300},
        FailureCase{
            {false, "5", false, "0", false}, {}, "Floating point division by zero.", 5, 300},
        FailureCase{
            {false, "0", false, "0", false}, {}, "Invalid floating point operation.", 5, 300},
        // Millions of minutes a day: the slider position would not fit 32 bits.
        FailureCase{{false, "2147483647", false, "1", true},
                    {},
                    "Invalid floating point operation.",
                    5,
                    300},
        // Far beyond the slider's range, but a position: the slider stops at its end.
        FailureCase{{false, "100000", false, "1", false}, {}, "", 5, -5000}));

struct DriftText {
    std::string text;
    std::optional<std::int32_t> value; // none: not a valid integer
};

std::ostream& operator<<(std::ostream& out, const DriftText& c) {
    return out << "'" << c.text << "'";
}

class CalibrationDriftText : public CalibrationDialog,
                             public ::testing::WithParamInterface<DriftText> {};

// Pasted text reaches OK unfiltered: it is read as a 32-bit decimal integer with leading blanks
// and a sign, and nothing else.
TEST_P(CalibrationDriftText, IsReadAsADecimalInteger) {
    const DriftText& c = GetParam();
    setCalibration(state, Before);
    state.CalibPeriod = 1000000; // so that even the largest drift gives a slider position
    openDialog();
    paste(&TCalibrationForm::DriftEdit, c.text);
    backend.click("OKBitBtn");
    if (!c.value)
        backend.answerMessageBox();
    backend.runQueued();

    if (c.value) {
        EXPECT_TRUE(backend.messageBoxTexts().empty());
        EXPECT_EQ(state.CalibDrift, *c.value);
    } else {
        EXPECT_EQ(backend.messageBoxTexts(),
                  std::vector<std::string>{"'" + c.text + "' is not a valid integer value."});
        EXPECT_EQ(state.CalibDrift, Before.drift);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PastedTexts, CalibrationDriftText,
    ::testing::Values(DriftText{" 7", 7}, DriftText{"   +7", 7}, DriftText{"-5", -5},
                      DriftText{"-0", 0}, DriftText{"007", 7}, DriftText{"2147483647", 2147483647},
                      DriftText{"-2147483647", -2147483647}, DriftText{"-2147483648", {}},
                      DriftText{"", {}}, DriftText{"   ", {}}, DriftText{"+", {}},
                      DriftText{"-", {}}, DriftText{"- 5", {}}, DriftText{"7 ", {}},
                      DriftText{"1 2", {}}, DriftText{"\t7", {}}, DriftText{"$10", {}},
                      DriftText{"0x10", {}}, DriftText{"1e3", {}}, DriftText{"4.0", {}},
                      DriftText{"99999999999999999999", {}}));

class CalibrationKeyFilter : public CalibrationDialog,
                             public ::testing::WithParamInterface<bool> {};

// Only digits and backspace get into a field; every other character, the clipboard and undo
// shortcuts among them, is dropped before the field sees it.
TEST_P(CalibrationKeyFilter, LetsOnlyDigitsAndBackspaceIntoTheField) {
    const bool period = GetParam();
    backend.clipboard = "99";
    openDialog();
    if (period)
        backend.pressKey(Key::Tab);
    backend.typeText("12");
    backend.typeText("aZ-+. ,\x16\x03\x18\x1a\x01\x7f");
    backend.pressKey(letterKey('V'), ssCtrl);
    backend.typeText("\b3");
    backend.click("OKBitBtn");
    backend.runQueued();

    EXPECT_TRUE(backend.messageBoxTexts().empty());
    EXPECT_EQ(period ? state.CalibPeriod : state.CalibDrift, 13);
}

INSTANTIATE_TEST_SUITE_P(BothFields, CalibrationKeyFilter, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Period" : "Drift"; });

struct Closer {
    const char* name;
    std::function<void(HeadlessBackend&)> close;
};

class CalibrationCancel : public CalibrationDialog, public ::testing::WithParamInterface<Closer> {};

TEST_P(CalibrationCancel, StoresNothingAndTheNextOpeningShowsTheOldEntries) {
    slider->setPosition(-40);
    sliderChanges = 0;
    openDialog();
    enter({false, "30", false, "2", false});
    GetParam().close(backend);
    Shown next{};
    openDialog();
    look(next);
    backend.pressKey(Key::Escape);
    backend.runQueued();

    ASSERT_EQ(openings.size(), 2u);
    EXPECT_EQ(openings[0].result, mrCancel);
    EXPECT_EQ(calibrationOf(state), DefaultCalibration);
    EXPECT_EQ(slider->Position(), -40);
    EXPECT_EQ(sliderChanges, 0);
    EXPECT_TRUE(next.loses && next.seconds && next.days);
    EXPECT_EQ(next.drift, "0");
    EXPECT_EQ(next.period, "1");
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoad, CalibrationCancel,
    ::testing::Values(Closer{"CancelClicked", [](HeadlessBackend& b) { b.click("CancelBitBtn"); }},
                      Closer{"Escape", [](HeadlessBackend& b) { b.pressKey(Key::Escape); }},
                      Closer{"CloseBox", [](HeadlessBackend& b) { b.clickCloseBox(); }},
                      Closer{"AltC", [](HeadlessBackend& b) { b.pressKey(letterKey('C'), ssAlt); }},
                      Closer{"EnterOnCancel",
                             [](HeadlessBackend& b) {
                                 b.click("DriftEdit");
                                 for (int i = 0; i < 3; ++i)
                                     b.pressKey(Key::Tab);
                                 b.pressKey(Key::Enter);
                             }}),
    caseName);

// After "Use this rate" the slider holds the time checks' exact rate (here as the settings file
// gave it back, to 15 digits): the fields show its drift, and OK with them as shown keeps the
// rate where it was, also after a later restart. Entries the user changed put their own rate
// there; a rate the user set on the slider leaves the entries shown.
TEST_F(CalibrationDialog, ARateTheTimeChecksMeasuredIsShownAsItsDriftAndOkKeepsIt) {
    constexpr std::int64_t Day = 86'400'000;
    constexpr std::int64_t March5 = 46'086 * Day;
    struct Case {
        double sliderTweak;
        std::string typed; // into the drift, where the focus starts
        std::string drift; // shown
        std::string period;
        std::vector<double> placed;
    };
    const Case cases[] = {
        {13.8888888888889, "", "1", "1", {}},
        {13.8888888888889, "2", "1", "1", {CalibrationToTweak(true, 2, true, 1, true)}},
        {14.0, "", "0", "1", {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sliderTweak);
        state = {};
        state.TimeChecks.checks = {{March5, March5}, {March5 + 2 * Day - 2000, March5 + 2 * Day}};
        state.SliderTweak = c.sliderTweak;
        placedRates.clear();
        Shown shown{};
        openDialog();
        look(shown);
        backend.typeText(c.typed);
        backend.click("OKBitBtn");
        backend.runQueued();

        EXPECT_TRUE(shown.loses);
        EXPECT_EQ(shown.drift, c.drift);
        EXPECT_EQ(shown.period, c.period);
        EXPECT_TRUE(shown.seconds && shown.days);
        EXPECT_EQ(placedRates, c.placed);
        EXPECT_EQ(state.CalibDrift, std::stoi(c.typed.empty() ? c.drift : c.typed));
    }
}

TEST_F(CalibrationDialog, EnterInAFieldIsOk) {
    openDialog();
    backend.typeText("36");
    backend.pressKey(Key::Enter);
    backend.runQueued();

    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].result, mrOk);
    EXPECT_EQ(slider->Position(), 500);
}

TEST_F(CalibrationDialog, APeriodOfZeroIsShownNextTimeAndFailsAgain) {
    Shown next{};
    openDialog();
    backend.typeText("5");
    backend.pressKey(Key::Tab);
    backend.typeText("0");
    backend.click("OKBitBtn");
    backend.answerMessageBox();
    openDialog();
    look(next);
    backend.click("OKBitBtn");
    backend.answerMessageBox();
    backend.runQueued();

    EXPECT_EQ(next.drift, "5");
    EXPECT_EQ(next.period, "0");
    EXPECT_EQ(backend.messageBoxTexts(),
              (std::vector<std::string>{"Floating point division by zero.",
                                        "Floating point division by zero."}));
    EXPECT_EQ(slider->Position(), 0);
    EXPECT_EQ(openings.size(), 2u);
}

TEST_F(CalibrationDialog, EachOpeningIsANewInstanceReleasedAfterItCloses) {
    openDialog();
    backend.pressKey(Key::Escape);
    openDialog();
    backend.pressKey(Key::Escape);
    backend.runQueued();

    ASSERT_EQ(openings.size(), 2u);
    EXPECT_TRUE(openings[0].alive.expired());
    EXPECT_TRUE(openings[1].alive.expired());
}

// The owner's timer goes on ticking while the dialog waits for the user.
class CalibrationWhileTicking : public CalibrationDialog {
protected:
    CalibrationWhileTicking() {
        timer = new Timer(owner);
        timer->setEnabled(false);
        timer->setInterval(1000);
        timer->OnTimer = [this](Component&) {
            ++ticks;
            if (closeOnTick)
                owner->Close();
        };
        timer->setEnabled(true);
    }

    Timer* timer = nullptr;
    int ticks = 0;
    bool closeOnTick = false;
};

TEST_F(CalibrationWhileTicking, TicksArriveAndTheDialogStaysOpen) {
    openDialog();
    backend.typeText("36");
    backend.advance(3000);
    backend.click("OKBitBtn");
    backend.runQueued();

    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(openings[0].result, mrOk);
    EXPECT_EQ(slider->Position(), 500);
}

// A tick that closes the program (Auto Closedown after a posting) ends the dialog as cancelled.
TEST_F(CalibrationWhileTicking, AClosingTickCancelsTheDialog) {
    closeOnTick = true;
    openDialog();
    backend.typeText("36");
    backend.advance(1000);
    backend.runQueued();

    EXPECT_EQ(ticks, 1);
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].result, mrCancel);
    EXPECT_TRUE(openings[0].alive.expired());
    EXPECT_EQ(state.CalibDrift, 0);
    EXPECT_EQ(slider->Position(), 0);
}

} // namespace
} // namespace horavell::test
