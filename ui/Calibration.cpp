#include "ui/Calibration.h"

#include "core/Errors.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/RadioButton.h"
#include "ui/Layout.h"
#include "ui/Pictures.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace horavell {

namespace {

// The panels that hold the sentence's two-way choices have no border.
constexpr KindLook<Panel> Borderless{.bevelOuter = BevelCut::None, .bevelInner = BevelCut::None};

// The typed keys keep both fields to digits, but text pasted through a field's context menu
// does not pass the filter, so a field may hold anything by the time OK reads it. Accepted:
// leading blanks, an optional sign, decimal digits and nothing after them, of a magnitude up to
// 2,147,483,647.
std::int32_t fieldInteger(const Edit& field) {
    const std::string& text = field.Text();
    const auto invalid = [&] {
        return EConvertError("'" + text + "' is not a valid integer value");
    };
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos)
        throw invalid();
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+')
        ++at;
    if (at == text.size())
        throw invalid();
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            throw invalid();
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > std::numeric_limits<std::int32_t>::max())
            throw invalid();
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

CalibrationEntries entriesOf(const CorrectionState& state) {
    return {state.CalibLoses, state.CalibDrift, state.CalibSeconds, state.CalibPeriod,
            state.CalibDays};
}

// Whether the slider holds the rate of the time checks (the settings file keeps a rate to 15
// digits, so a rate loaded from it matches to within their rounding).
bool slidersRateIsMeasured(const CorrectionState& state) {
    const std::optional<double> measured = measuredTweak(state.TimeChecks.checks);
    return measured && std::abs(*measured - state.SliderTweak) <= 1e-12 * std::abs(*measured);
}

// Whether the entries give `rate` (a period of 0 gives none).
bool givesRate(const CalibrationEntries& e, double rate) {
    return e.Period != 0 &&
           CalibrationToTweak(e.Loses, e.Drift, e.Seconds, e.Period, e.Days) == rate;
}

} // namespace

TCalibrationForm::TCalibrationForm(Component* owner, CorrectionState& state,
                                   PlaceSliderRate placeSliderRate, OpenTimeChecks openTimeChecks)
    : Form(owner), m_state(state), m_placeSliderRate(std::move(placeSliderRate)),
      m_openTimeChecks(std::move(openTimeChecks)) {
    setName("CalibrationForm");
    setCaption("Horavell - Calibration");
    setClientWidth(436);
    setClientHeight(79);
    setPosition(FormPosition::Designed);
    setLeft(208);
    setTop(125);
    setFont({"Arial", 13});

    // In the order the sentence reads; the tab order runs through the fields and the buttons
    // first. Each group's name tells a screen reader the part of the sentence it completes.
    placeDesigned(
        *this, *this,
        ControlDesign<Label>{.control = CalibLabel1,
                             .name = "CalibLabel1",
                             .bounds = {4, 17, 118, 23},
                             .caption = "My computer clock ",
                             .look = {.fixedSize = true}},
        ControlDesign<Panel>{.control = Panel1,
                             .name = "Panel1",
                             .bounds = {120, 8, 57, 41},
                             .look = Borderless,
                             .tabOrder = 4,
                             .accessibleName = "My computer clock"},
        ControlDesign<Edit>{.control = DriftEdit,
                            .name = "DriftEdit",
                            .bounds = {180, 16, 29, 24},
                            .tabOrder = 0,
                            .accessibleName = "Drift"},
        ControlDesign<Panel>{.control = Panel2,
                             .name = "Panel2",
                             .bounds = {212, 8, 81, 41},
                             .look = Borderless,
                             .tabOrder = 5,
                             .accessibleName = "Drift in"},
        ControlDesign<Label>{.control = CalibLabel2,
                             .name = "CalibLabel2",
                             .bounds = {296, 17, 33, 20},
                             .caption = "every",
                             .look = {.fixedSize = true}},
        ControlDesign<Edit>{.control = PeriodEdit,
                            .name = "PeriodEdit",
                            .bounds = {332, 16, 29, 24},
                            .tabOrder = 1,
                            .accessibleName = "every"},
        ControlDesign<Panel>{.control = Panel3,
                             .name = "Panel3",
                             .bounds = {364, 8, 71, 41},
                             .look = Borderless,
                             .tabOrder = 6,
                             .accessibleName = "Period in"},
        ControlDesign<BitBtn>{.control = OKBitBtn,
                              .name = "OKBitBtn",
                              .bounds = {4, 52, 75, 25},
                              .caption = "&OK",
                              .look = {.kind = BitBtnKind::OK, .glyph = &okGlyph(), .numGlyphs = 2},
                              .tabOrder = 2},
        ControlDesign<BitBtn>{
            .control = CancelBitBtn,
            .name = "CancelBitBtn",
            .bounds = {88, 52, 75, 25},
            .caption = "&Cancel",
            .look = {.kind = BitBtnKind::Cancel, .glyph = &cancelGlyph(), .numGlyphs = 2},
            .tabOrder = 3},
        // In the free part of the bottom row, right of Cancel; last in the tab order,
        // after the three groups.
        ControlDesign<Button>{.control = TimeChecksButton,
                              .name = "TimeChecksButton",
                              .bounds = {172, 52, 97, 25},
                              .caption = "&Time checks...",
                              .tabOrder = 7});
    placeDesigned(*this, *Panel1,
                  ControlDesign<RadioButton>{.control = LosesRadioButton,
                                             .name = "LosesRadioButton",
                                             .bounds = {2, 1, 49, 17},
                                             .caption = "loses",
                                             .tabOrder = 0},
                  ControlDesign<RadioButton>{.control = GainsRadioButton,
                                             .name = "GainsRadioButton",
                                             .bounds = {2, 20, 53, 17},
                                             .caption = "gains",
                                             .tabOrder = 1});
    placeDesigned(*this, *Panel2,
                  ControlDesign<RadioButton>{.control = SecondsRadioButton,
                                             .name = "SecondsRadioButton",
                                             .bounds = {2, 1, 79, 17},
                                             .caption = "second(s)",
                                             .tabOrder = 0},
                  ControlDesign<RadioButton>{.control = MinutesRadioButton,
                                             .name = "MinutesRadioButton",
                                             .bounds = {2, 20, 79, 17},
                                             .caption = "minute(s)",
                                             .tabOrder = 1});
    placeDesigned(*this, *Panel3,
                  ControlDesign<RadioButton>{.control = DaysRadioButton,
                                             .name = "DaysRadioButton",
                                             .bounds = {2, 1, 67, 17},
                                             .caption = "day(s)",
                                             .tabOrder = 0},
                  ControlDesign<RadioButton>{.control = WeeksRadioButton,
                                             .name = "WeeksRadioButton",
                                             .bounds = {2, 20, 67, 17},
                                             .caption = "week(s)",
                                             .tabOrder = 1});

    OnShow = [this](Component& sender) { FormShow(sender); };
    DriftEdit->OnKeyPress = [this](Component& sender, char& key) { EditKeyPress(sender, key); };
    PeriodEdit->OnKeyPress = DriftEdit->OnKeyPress;
    OKBitBtn->OnClick = [this](Component& sender) { OKBitBtnClick(sender); };
    CancelBitBtn->OnClick = [this](Component& sender) { CancelBitBtnClick(sender); };
    TimeChecksButton->OnClick = [this](Component& sender) { TimeChecksButtonClick(sender); };
}

void TCalibrationForm::FormShow(Component&) {
    CalibrationEntries shown = entriesOf(m_state);
    if (slidersRateIsMeasured(m_state) && !givesRate(shown, m_state.SliderTweak))
        m_measuredDrift = TweakToCalibration(m_state.SliderTweak);
    if (m_measuredDrift)
        shown = *m_measuredDrift;
    (shown.Loses ? LosesRadioButton : GainsRadioButton)->setChecked(true);
    DriftEdit->setText(std::to_string(shown.Drift));
    (shown.Seconds ? SecondsRadioButton : MinutesRadioButton)->setChecked(true);
    PeriodEdit->setText(std::to_string(shown.Period));
    (shown.Days ? DaysRadioButton : WeeksRadioButton)->setChecked(true);
}

// Control characters are discarded too, so that Ctrl+V and the other clipboard and undo
// shortcuts cannot bring anything but digits into the fields.
void TCalibrationForm::EditKeyPress(Component&, char& key) {
    if ((key < '0' || key > '9') && key != '\b')
        key = 0;
}

// The button has already set the result OK, so the dialog closes when this ends, also after a
// failure. Each entry is stored as soon as it is read: a failure leaves the earlier ones stored
// and the slider where it was.
void TCalibrationForm::OKBitBtnClick(Component&) {
    m_state.CalibLoses = LosesRadioButton->Checked();
    m_state.CalibDrift = fieldInteger(*DriftEdit);
    m_state.CalibSeconds = SecondsRadioButton->Checked();
    m_state.CalibPeriod = fieldInteger(*PeriodEdit);
    m_state.CalibDays = DaysRadioButton->Checked();
    if (m_measuredDrift && *m_measuredDrift == entriesOf(m_state))
        return;
    m_placeSliderRate(CalibrationToTweak(m_state.CalibLoses, m_state.CalibDrift,
                                         m_state.CalibSeconds, m_state.CalibPeriod,
                                         m_state.CalibDays));
}

void TCalibrationForm::CancelBitBtnClick(Component&) {
    Close();
}

void TCalibrationForm::TimeChecksButtonClick(Component&) {
    if (m_openTimeChecks && m_openTimeChecks())
        Close();
}

} // namespace horavell
