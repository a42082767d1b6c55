// The main window: its layout, the slider and its sentence, the four buttons and the keyboard.
#include "tests/support/CalibrationEntries.h"
#include "tests/unit/ui/ProgramFixture.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/Menu.h"
#include "toolkit/Panel.h"
#include "toolkit/ScrollBar.h"
#include "ui/Calibration.h"
#include "ui/Pictures.h"

#include <utility>

namespace horavell::test {
namespace {

// The sentence for a rate of exactly 0. A rate that merely rounds away does not get it: 0.4 ms
// reads as 0.0000% faster.
constexpr char Usual[] = "Your computer's time will run at its usual speed.";

// The percentage is passed as the window shows it, with four decimals and no sign; the word
// carries the direction, so a rate of -69 is expected as slower with 0.0058.
std::string faster(const std::string& percent) {
    return "Your computer's time will run " + percent + "% faster than usual.";
}
std::string slower(const std::string& percent) {
    return "Your computer's time will run " + percent + "% slower than usual.";
}

class MainWindowTest : public ProgramTest {
public:
    // Counts the slider's change handler runs from here on, noting the sentence after each.
    void watchSlider() {
        // The old handler is copied before it is replaced and runs first, so the sentence noted is
        // the one it has just written; noting it before the call would record the previous one.
        at([this](TMainForm& form) {
            NotifyEvent handler = form.MainScrollBar->OnChange;
            form.MainScrollBar->OnChange = [this, handler, &form](Component& sender) {
                handler(sender);
                sentences.push_back(form.TextLabel->Caption());
            };
        });
    }
    // Filled while run() works through the queued steps, so it is compared after run() has
    // returned.
    std::vector<std::string> sentences;
};

// What one control must show, found by its component name. An & in the text marks the letter that
// clicks the button.
struct ControlLook {
    const char* name;
    Rect bounds;
    const char* text;
    const char* hint;
    Font font;
    Color color;
};

// Shared by the window and its controls, except the two labels at the slider's ends, whose rows
// spell out their own font.
const Font windowFont{"Arial", 13, false, false, Color::WindowText};

TEST_F(MainWindowTest, ShowsEveryControlAsDesignedWithTheFocusOnOK) {
    const ControlLook looks[] = {
        {"MainPanel", {0, 4, 421, 41}, "", "", windowFont, Color::ActiveCaption},
        {"SlowerLabel",
         {12, 12, 48, 18},
         "Slower",
         "",
         {"Arial", 16, false, false, Color::CaptionText},
         Color::ActiveCaption},
        {"MainScrollBar",
         {68, 8, 281, 25},
         "",
         "Click on arrows for fine adjustment.",
         windowFont,
         Color::ActiveCaption},
        {"FasterLabel",
         {360, 12, 53, 19},
         "Faster",
         "",
         {"Arial", 16, false, true, Color::CaptionText},
         Color::ActiveCaption},
        {"TextLabel", {0, 52, 425, 20}, Usual, "", windowFont, Color::BtnFace},
        {"OKBitBtn",
         {0, 80, 81, 25},
         "&OK",
         "Apply the change, if any.",
         windowFont,
         Color::BtnFace},
        {"CancelBitBtn",
         {84, 80, 85, 25},
         "&Cancel",
         "Leave scroll button where it was last.",
         windowFont,
         Color::BtnFace},
        {"ResetButton",
         {228, 80, 91, 25},
         "&Reset",
         "...so no tweaking occurs.",
         windowFont,
         Color::BtnFace},
        {"CalibrateBitBtn",
         {324, 80, 97, 25},
         "C&alibrate...",
         "For precise setting of correction...",
         windowFont,
         Color::BtnFace},
    };
    at([&](TMainForm& form) {
        const auto& window = rendered(form);
        EXPECT_EQ(window.text, "Horavell");
        EXPECT_EQ(window.bounds.width, 424);
        EXPECT_EQ(window.bounds.height, 108);
        EXPECT_EQ(window.formPosition, FormPosition::ScreenCenter);
        EXPECT_EQ(window.font, windowFont);
        EXPECT_EQ(window.color, Color::BtnFace);
        for (const ControlLook& look : looks) {
            SCOPED_TRACE(look.name);
            // Null both for a missing name and for a component that is no control; the ASSERT then
            // leaves the step before the pointer is used.
            const auto* control = dynamic_cast<Control*>(form.FindComponent(look.name));
            ASSERT_NE(control, nullptr);
            const auto& shown = rendered(*control);
            EXPECT_EQ(shown.bounds, look.bounds);
            EXPECT_EQ(shown.text, look.text);
            EXPECT_EQ(shown.hint, look.hint);
            EXPECT_EQ(shown.font, look.font);
            EXPECT_EQ(shown.color, look.color);
        }
        EXPECT_EQ(form.MainScrollBar->Parent(), form.MainPanel);
        EXPECT_EQ(form.SlowerLabel->Parent(), form.MainPanel);
        EXPECT_EQ(form.FasterLabel->Parent(), form.MainPanel);
        EXPECT_TRUE(form.SlowerLabel->AutoSize());
        EXPECT_FALSE(form.FasterLabel->AutoSize());
        EXPECT_FALSE(form.TextLabel->AutoSize());
        EXPECT_TRUE(form.TextLabel->WordWrap());
        EXPECT_EQ(form.MainPanel->BevelOuter(), BevelCut::Lowered);
        EXPECT_EQ(form.MainPanel->BevelInner(), BevelCut::None);
        EXPECT_EQ(form.MainPanel->BevelWidth(), 6);

        const auto& slider = rendered(*form.MainScrollBar);
        // The range is 5000 ms per 20 minutes either way, or 0.4167%. It limits the thumb and not
        // the rate: a calibration may ask for more, and SliderTweak then keeps the full value
        // while the thumb rests at its end.
        EXPECT_EQ(slider.min, -5000);
        EXPECT_EQ(slider.max, 5000);
        EXPECT_EQ(slider.largeChange, 100);
        EXPECT_EQ(slider.position, 0);
        EXPECT_EQ(form.MainScrollBar->SmallChange(), 1);

        EXPECT_EQ(form.OKBitBtn->Kind(), BitBtnKind::OK);
        EXPECT_TRUE(rendered(*form.OKBitBtn).isDefault);
        EXPECT_EQ(form.CancelBitBtn->Kind(), BitBtnKind::Cancel);
        EXPECT_EQ(form.OKBitBtn->Glyph().width, 36);
        EXPECT_EQ(form.OKBitBtn->NumGlyphs(), 2);
        EXPECT_EQ(form.CancelBitBtn->Glyph().width, 36);
        EXPECT_EQ(form.CancelBitBtn->NumGlyphs(), 2);
        EXPECT_EQ(form.CalibrateBitBtn->Glyph().width, 16);
        EXPECT_EQ(form.CalibrateBitBtn->NumGlyphs(), 1);

        // The order differs from the layout on the screen: the slider comes fourth, with Reset
        // after it. The keyboard test relies on this when it tabs from the slider to Reset.
        std::vector<std::string> tabOrder;
        for (const Control* control : form.tabOrderList())
            tabOrder.push_back(control->Name());
        EXPECT_EQ(tabOrder, (std::vector<std::string>{"OKBitBtn", "CancelBitBtn", "CalibrateBitBtn",
                                                      "MainScrollBar", "ResetButton"}));
        EXPECT_TRUE(rendered(*form.OKBitBtn).focused);

        EXPECT_EQ(form.MainTimer->Interval(), 1000u);
        EXPECT_TRUE(form.TrayIcon->Active());
        // After the settings load the tip tells the rate in force (see PostingReportsTest).
        EXPECT_EQ(form.TrayIcon->Hint(), "Horavell: 0 ms per 20 min");
        ASSERT_NE(form.TrayIcon->Icon().image(), nullptr);
        EXPECT_EQ(form.TrayIcon->Icon().image()->file(), programIconFile());
        EXPECT_EQ(form.TrayIcon->PopupMenu(), form.TrayPopupMenu);
        EXPECT_FALSE(form.TrayIcon->SeparateIcon());
    });
    // Closing the window is the last step queued, which lets run() return.
    backend.clickCloseBox();
    run();
}

TEST_F(MainWindowTest, TheSentenceReadsTheSlidersRateAsAPercentage) {
    // A position is in ms per 20 minutes, that is per 1,200,000 ms, so the percentage is the
    // position divided by 12,000: 100 gives 0.00833, shown as 0.0083, and 5000 gives 0.4167. The 0
    // stands last, so that the usual sentence has to replace another one.
    const std::pair<int, std::string> cases[] = {
        {1, faster("0.0001")},     {-1, slower("0.0001")},  {100, faster("0.0083")},
        {500, faster("0.0417")},   {-69, slower("0.0058")}, {5000, faster("0.4167")},
        {-5000, slower("0.4167")}, {3, faster("0.0003")},   {0, Usual},
    };
    for (const auto& [position, sentence] : cases) {
        backend.scroll("MainScrollBar", ScrollCode::ThumbPosition, position);
        // The step runs after the loop has moved on, so it takes its own copies of the row's
        // values.
        at([&, position = position, sentence = sentence](TMainForm& form) {
            EXPECT_EQ(form.state().SliderTweak, position);
            EXPECT_EQ(form.TextLabel->Caption(), sentence) << position;
            EXPECT_EQ(rendered(*form.TextLabel).text, sentence);
        });
    }
    backend.clickCloseBox();
    run();
}

TEST_F(MainWindowTest, TheFocusedSliderMovesByArrowsPagesAndToItsEnds) {
    // Each position follows from the one before. Arrows move by 1 and pages by 100, Right and Down
    // upwards: from 1, PageDown gives 101 and PageUp gives 1 again. At 5000 and at -5000 a further
    // move changes nothing.
    const std::pair<Key, int> moves[] = {
        {Key::Right, 1},       {Key::Right, 2},      {Key::Left, 1},     {Key::Down, 2},
        {Key::Up, 1},          {Key::PageDown, 101}, {Key::PageUp, 1},   {Key::End, 5000},
        {Key::PageDown, 5000}, {Key::Home, -5000},   {Key::Left, -5000},
    };
    // Gives the slider the keyboard, which OK holds when the window opens. The click itself leaves
    // the position at 0, as the first Right must arrive at 1.
    backend.click("MainScrollBar");
    for (const auto& [key, position] : moves) {
        backend.pressKey(key);
        at([position = position](TMainForm& form) {
            EXPECT_EQ(form.MainScrollBar->Position(), position);
            EXPECT_EQ(form.state().SliderTweak, position);
        });
    }
    backend.clickCloseBox();
    run();
}

// A screen reader names the slider and reads its value as the sentence; it hears each move of
// the user's and each rate that the program puts there (the loaded file, Reset) once, when the
// sentence changes.
TEST_F(MainWindowTest, AScreenReaderHearsTheRateInWordsOnceForEachChange) {
    // The loaded rate of 100 is the first thing announced, as 0.0083; the Right key then makes it
    // 101, which reads 0.0084.
    putSetting("DateTime", "Tweak millisecs", "100");
    backend.click("MainScrollBar");
    backend.pressKey(Key::Right);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.MainScrollBar->AccessibleName(), "Rate");
        EXPECT_EQ(form.MainScrollBar->ValueText(), faster("0.0084"));
        EXPECT_EQ(form.TextLabel->Caption(), faster("0.0084"));
    });
    // The second click finds the rate at 0 and the sentence unchanged, so the usual sentence is
    // announced once.
    backend.click("ResetButton");
    backend.click("ResetButton");
    at([&](TMainForm& form) { EXPECT_EQ(form.MainScrollBar->ValueText(), Usual); });
    backend.clickCloseBox();
    run();
    EXPECT_EQ(backend.announcements(),
              (std::vector<std::string>{faster("0.0083"), faster("0.0084"), Usual}));
}

TEST_F(MainWindowTest, DraggingTheThumbRunsTheChangeHandlerForEveryPositionOnTheWay) {
    // Has to be queued before the drag, or the positions on the way would go by unnoted.
    watchSlider();
    backend.dragThumb("MainScrollBar", {1, 12, 100, 180, 250});
    at([&](TMainForm& form) { EXPECT_EQ(form.state().SliderTweak, 250.0); });
    backend.clickCloseBox();
    run();
    EXPECT_EQ(sentences,
              (std::vector<std::string>{faster("0.0001"), faster("0.0010"), faster("0.0083"),
                                        faster("0.0150"), faster("0.0208")}));
}

TEST_F(MainWindowTest, CancelKeepsTheRateInForceForThePostingTheSaveAndTweak) {
    putSetting("DateTime", "Tweak millisecs", "-20");
    backend.dragThumb("MainScrollBar", {300});
    backend.click("CancelBitBtn");
    // Cancel hides the window and leaves the thumb at 300. The rate in force is held apart from
    // the slider, in AppliedTweak, and stays at -20.
    at([&](TMainForm& form) {
        EXPECT_FALSE(backend.applicationWindowState().visible);
        EXPECT_TRUE(shell.iconShown());
        EXPECT_EQ(form.state().AppliedTweak, -20.0);
        EXPECT_EQ(form.MainScrollBar->Position(), 300);
    });
    // The system had been up for 5 minutes at the start, so 16 more carry it past the 20 that a
    // posting needs.
    backend.advance(16 * Minute);
    at([&](TMainForm&) {
        ASSERT_EQ(clock.setCalls.size(), 1u);
        // The clock stood at a whole second; 20 ms less leaves 980 ms of the second before.
        EXPECT_EQ(clock.setCalls[0].wMilliseconds, 980);
    });
    chooseFromTray("&Tweak...");
    at([&](TMainForm& form) {
        // Coming back through the menu replaces the abandoned 300 with the rate in force. 20 /
        // 12,000 is 0.00167, shown as 0.0017.
        EXPECT_EQ(form.MainScrollBar->Position(), -20);
        EXPECT_EQ(form.TextLabel->Caption(), slower("0.0017"));
    });
    backend.clickCloseBox();
    run();
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "-20");
}

TEST_F(MainWindowTest, ResetPutsTheSliderAndTheCalibrationBackAndOKThenStopsTheCorrection) {
    // The rate, the drift, the period and its unit all start away from the values expected at the
    // end, so a Reset that skipped one of them would show in the saved file.
    putSetting("DateTime", "Tweak millisecs", "100");
    putSetting("Calib. Dlg", "Loses/Gains", "0");
    putSetting("Calib. Dlg", "Drift", "5");
    putSetting("Calib. Dlg", "Secs/Mins", "0");
    putSetting("Calib. Dlg", "Period", "3");
    putSetting("Calib. Dlg", "Days/Weeks", "0");
    watchSlider();
    backend.click("ResetButton");
    at([&](TMainForm& form) {
        const CorrectionState& state = form.state();
        EXPECT_EQ(form.MainScrollBar->Position(), 0);
        EXPECT_EQ(state.SliderTweak, 0.0);
        // Reset works on the slider and the calibration; the correction itself goes on at 100
        // until OK is clicked.
        EXPECT_EQ(state.AppliedTweak, 100.0);
        EXPECT_EQ(calibrationOf(state), DefaultCalibration);
        EXPECT_TRUE(backend.applicationWindowState().visible);
    });
    // At 0 already: no change to report, the sentence stays.
    backend.click("ResetButton");
    // Besides putting 0 in force, OK sends the window into the notification area, which is why the
    // test ends through the icon's menu.
    backend.click("OKBitBtn");
    at([&](TMainForm& form) { EXPECT_EQ(form.state().AppliedTweak, 0.0); });
    // The posting at rate 0 asks nothing of the clock, and is recorded as made.
    backend.advance(16 * Minute);
    at([&](TMainForm&) {
        EXPECT_TRUE(clock.setCalls.empty());
        EXPECT_TRUE(setting("DateTime", "Last date/time"));
    });
    chooseFromTray("&Exit");
    run();
    // One entry, for the move from 100 to 0. The load of the 100 had already happened when the
    // handler was wrapped.
    EXPECT_EQ(sentences, std::vector<std::string>{Usual});
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "0");
    EXPECT_EQ(setting("Calib. Dlg", "Drift"), "0");
    EXPECT_EQ(setting("Calib. Dlg", "Period"), "1");
    EXPECT_EQ(setting("Calib. Dlg", "Days/Weeks"), "1");
}

TEST_F(MainWindowTest, EnterClicksTheFocusedButtonOrOKAndEscCancels) {
    // Dragging leaves the focus where it was, unlike the clicks on the slider further down, so the
    // Enter that follows still belongs to OK.
    backend.dragThumb("MainScrollBar", {40});
    backend.pressKey(Key::Enter); // OK has the focus since the window was shown
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().AppliedTweak, 40.0);
        EXPECT_FALSE(backend.applicationWindowState().visible);
    });
    chooseFromTray("&Tweak...");
    backend.click("MainScrollBar");
    backend.pressKey(Key::End);
    backend.pressKey(Key::Enter); // no button has the focus: OK
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().AppliedTweak, 5000.0);
        EXPECT_FALSE(backend.applicationWindowState().visible);
    });
    chooseFromTray("&Tweak..."); // back with the focus on OK
    backend.click("MainScrollBar");
    backend.pressKey(Key::Tab); // from the slider to Reset
    backend.pressKey(Key::Enter);
    // Enter went to the focused Reset and not to OK, the default button: the window is still open
    // and 5000 is still in force although the slider is at 0.
    at([&](TMainForm& form) {
        EXPECT_EQ(form.MainScrollBar->Position(), 0);
        EXPECT_EQ(form.state().AppliedTweak, 5000.0);
        EXPECT_TRUE(backend.applicationWindowState().visible);
    });
    // Esc acts as Cancel does, so the 0 on the slider is dropped and 5000 stays in force.
    backend.pressKey(Key::Escape);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().AppliedTweak, 5000.0);
        EXPECT_FALSE(backend.applicationWindowState().visible);
    });
    chooseFromTray("&Exit");
    run();
}

TEST_F(MainWindowTest, TheLettersOfTheCaptionsClickTheirButtons) {
    backend.dragThumb("MainScrollBar", {40});
    // Here the letter comes with Alt; the steps below type the letters alone, which clicks the
    // buttons just as well.
    backend.pressKey(letterKey('R'), ssAlt);
    at([&](TMainForm& form) { EXPECT_EQ(form.MainScrollBar->Position(), 0); });
    backend.dragThumb("MainScrollBar", {40});
    backend.typeText("o");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().AppliedTweak, 40.0);
        EXPECT_FALSE(backend.applicationWindowState().visible);
    });
    chooseFromTray("&Tweak...");
    // Moves the slider away from the 40 in force, so that an OK clicked in place of Cancel would
    // be seen as 60.
    backend.dragThumb("MainScrollBar", {60});
    backend.typeText("c");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.state().AppliedTweak, 40.0);
        EXPECT_FALSE(backend.applicationWindowState().visible);
    });
    chooseFromTray("&Tweak...");
    // C belongs to Cancel, so Calibrate answers to its second letter. The dialog is modal, and its
    // own wait takes the steps that follow until Esc closes it.
    backend.typeText("a");
    at([&](TMainForm& form) {
        ASSERT_NE(form.CalibrationForm, nullptr);
        EXPECT_EQ(backend.activeForm(), form.CalibrationForm);
    });
    backend.pressKey(Key::Escape);
    at([&](TMainForm& form) {
        EXPECT_EQ(form.CalibrationForm, nullptr);
        EXPECT_EQ(backend.activeForm(), &form);
    });
    backend.clickCloseBox();
    run();
}

// A rate placed by the program stays exact until the user moves the slider; any move (keys, a
// click on an arrow, the thumb) makes it the new position's whole rate, also back on the same
// position; Reset makes it 0 even where the slider stands at 0 already.
TEST_F(MainWindowTest, APlacedRateStaysExactUntilTheUserMovesTheSlider) {
    // The thumb can stand on whole positions alone, so 12.7 is shown at 13 while SliderTweak keeps
    // the fraction.
    putSetting("DateTime", "Tweak millisecs", "12.7");
    // The inner lambda copies its values because the step runs long after this call has returned
    // and its arguments are gone.
    const auto expectRate = [this](int position, double tweak, const std::string& sentence) {
        at([=](TMainForm& form) {
            EXPECT_EQ(form.MainScrollBar->Position(), position);
            EXPECT_EQ(form.state().SliderTweak, tweak);
            EXPECT_EQ(form.TextLabel->Caption(), sentence);
        });
    };
    expectRate(13, 12.7, faster("0.0011"));
    backend.click("MainScrollBar");
    // The move counts from the thumb's position and not from the exact rate: 13 + 1 gives 14.0,
    // not 13.7.
    backend.pressKey(Key::Right);
    expectRate(14, 14.0, faster("0.0012"));
    // Back on 13 the rate is 13.0; the 12.7 first placed there does not return.
    backend.scroll("MainScrollBar", ScrollCode::LineLeft);
    expectRate(13, 13.0, faster("0.0011"));
    backend.click("OKBitBtn");
    at([](TMainForm& form) { EXPECT_EQ(form.state().AppliedTweak, 13.0); });
    chooseFromTray("&Tweak...");
    backend.dragThumb("MainScrollBar", {0});
    expectRate(0, 0.0, Usual);
    // 0.4 rounds to position 0, where the thumb already stands, so the rate and the sentence have
    // to change without any movement of the slider. Reset then has to clear the 0.4 under the same
    // condition.
    at([](TMainForm& form) { form.placeSliderRate(0.4); });
    expectRate(0, 0.4, faster("0.0000"));
    backend.click("ResetButton");
    expectRate(0, 0.0, Usual);
    backend.clickCloseBox();
    run();
    // 13 is the last rate that OK put in force; what was placed on the slider afterwards is not
    // saved.
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "13");
}

TEST_F(MainWindowTest, CalibrationMovesTheSliderToItsEndWhileTheTickGoesOn) {
    // Watches the dialog without keeping it alive, so that a later step can tell that it was
    // destroyed and not just hidden.
    std::weak_ptr<void> dialog;
    backend.click("CalibrateBitBtn");
    at([&](TMainForm& form) {
        ASSERT_NE(form.CalibrationForm, nullptr);
        EXPECT_EQ(form.CalibrationForm->Owner(), &form);
        dialog = form.CalibrationForm->lifetime();
    });
    // Loses 10 minutes every 1 day: 8333 ms per interval asked for.
    backend.typeText("10");
    // The typed 10 now means minutes. Losing, and the period of 1 day, are what the dialog starts
    // with when no settings are stored.
    backend.click("MinutesRadioButton");
    // The second passes while the dialog is open, and the main window's caption must still move
    // on.
    backend.advance(1000);
    at([&](TMainForm& form) { EXPECT_EQ(form.Caption(), "Horavell - 10:00:01 "); });
    // Both windows have a button of this name; the click reaches the one in the open dialog, as
    // the rate in force stays at 0 and the main window stays visible.
    backend.click("OKBitBtn");
    at([&](TMainForm& form) {
        EXPECT_EQ(form.CalibrationForm, nullptr);
        EXPECT_TRUE(dialog.expired());
        // 10 minutes a day is 600,000 ms over 72 intervals, about 8333 each, which is beyond the
        // slider's end. The thumb stops at 5000, while the rate and its sentence keep the whole
        // amount: 8333 / 12,000 is 0.6944%.
        EXPECT_EQ(form.MainScrollBar->Position(), 5000);
        EXPECT_EQ(form.state().SliderTweak, CalibrationToTweak(true, 10, false, 1, true));
        EXPECT_EQ(form.TextLabel->Caption(), faster("0.6944"));
        EXPECT_EQ(form.state().AppliedTweak, 0.0);
        EXPECT_TRUE(backend.applicationWindowState().visible);
    });
    backend.clickCloseBox();
    run();
    // The dialog's OK merely proposes a rate on the slider. Without the main window's OK the saved
    // rate remains 0, yet the calibration entries are saved, with 0 under Secs/Mins standing for
    // minutes.
    EXPECT_EQ(setting("DateTime", "Tweak millisecs"), "0");
    EXPECT_EQ(setting("Calib. Dlg", "Drift"), "10");
    EXPECT_EQ(setting("Calib. Dlg", "Secs/Mins"), "0");
}

} // namespace
} // namespace horavell::test
