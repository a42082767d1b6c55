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

// A borderless panel that holds one of the sentence's two-way choices.
// `spoken` names the group for a screen reader, as the sentence around it reads.
Panel* choicePanel(Form& form, const char* name, Rect bounds, int tabOrder, const char* spoken) {
    auto* panel = place<Panel>(form, form, name, bounds);
    panel->setAccessibleName(spoken);
    panel->setBevelOuter(BevelCut::None);
    panel->setBevelInner(BevelCut::None);
    panel->setTabOrder(tabOrder);
    return panel;
}

RadioButton* choice(Form& form, Panel& panel, const char* name, Rect bounds, const char* caption,
                    int tabOrder) {
    auto* button = place<RadioButton>(form, panel, name, bounds, caption);
    button->setTabOrder(tabOrder);
    return button;
}

Label* sentenceLabel(Form& form, const char* name, Rect bounds, const char* caption) {
    auto* label = place<Label>(form, form, name, bounds, caption);
    label->setAutoSize(false);
    return label;
}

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

    // Placed in the order the sentence reads; the tab order is set apart from it.
    CalibLabel1 = sentenceLabel(*this, "CalibLabel1", {4, 17, 118, 23}, "My computer clock ");
    Panel1 = choicePanel(*this, "Panel1", {120, 8, 57, 41}, 4, "My computer clock");
    LosesRadioButton = choice(*this, *Panel1, "LosesRadioButton", {2, 1, 49, 17}, "loses", 0);
    GainsRadioButton = choice(*this, *Panel1, "GainsRadioButton", {2, 20, 53, 17}, "gains", 1);
    DriftEdit = place<Edit>(*this, *this, "DriftEdit", {180, 16, 29, 24});
    DriftEdit->setTabOrder(0);
    DriftEdit->setAccessibleName("Drift");
    Panel2 = choicePanel(*this, "Panel2", {212, 8, 81, 41}, 5, "Drift in");
    SecondsRadioButton =
        choice(*this, *Panel2, "SecondsRadioButton", {2, 1, 79, 17}, "second(s)", 0);
    MinutesRadioButton =
        choice(*this, *Panel2, "MinutesRadioButton", {2, 20, 79, 17}, "minute(s)", 1);
    CalibLabel2 = sentenceLabel(*this, "CalibLabel2", {296, 17, 33, 20}, "every");
    PeriodEdit = place<Edit>(*this, *this, "PeriodEdit", {332, 16, 29, 24});
    PeriodEdit->setTabOrder(1);
    PeriodEdit->setAccessibleName("every");
    Panel3 = choicePanel(*this, "Panel3", {364, 8, 71, 41}, 6, "Period in");
    DaysRadioButton = choice(*this, *Panel3, "DaysRadioButton", {2, 1, 67, 17}, "day(s)", 0);
    WeeksRadioButton = choice(*this, *Panel3, "WeeksRadioButton", {2, 20, 67, 17}, "week(s)", 1);
    OKBitBtn = kindButton(*this, "OKBitBtn", {4, 52, 75, 25}, "&OK", BitBtnKind::OK, okGlyph(), 2);
    CancelBitBtn = kindButton(*this, "CancelBitBtn", {88, 52, 75, 25}, "&Cancel",
                              BitBtnKind::Cancel, cancelGlyph(), 3);

    // In the free part of the bottom row, right of Cancel; last in the tab order, after the
    // three groups.
    TimeChecksButton =
        place<Button>(*this, *this, "TimeChecksButton", {172, 52, 97, 25}, "&Time checks...");
    TimeChecksButton->setTabOrder(7);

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
