#pragma once

#include "core/Correction.h"
#include "toolkit/Form.h"
#include "ui/SliderRate.h"

#include <functional>
#include <optional>

namespace horavell {

class BitBtn;
class Button;
class Edit;
class Label;
class Panel;
class RadioButton;

// The calibration dialog: one sentence, "My computer clock" loses or gains so many second(s) or
// minute(s) "every" so many day(s) or week(s). It shows the calibration entries of the state;
// its OK stores the entries and puts the exact rate they derive on the slider; the rate goes into
// force only with the main window's OK. It keeps nothing itself: the main window makes one for
// each opening, owned by the main window and held in TMainForm::CalibrationForm while it is
// open, shows it modally and releases it.
//
// While the slider holds the rate that the time checks measured and the entries give another,
// the dialog shows that rate's drift instead (TweakToCalibration), so that OK does not put the
// old entries' rate in its place; OK with those entries as shown stores them and leaves the
// slider's exact rate alone.
//
// Its "Time checks..." button opens the time-check dialog through `openTimeChecks`, which returns
// true when the user put that dialog's rate on the slider; this dialog then closes as well,
// storing nothing.
class TCalibrationForm : public Form {
public:
    using OpenTimeChecks = std::function<bool()>;

    TCalibrationForm(Component* owner, CorrectionState& state, PlaceSliderRate placeSliderRate,
                     OpenTimeChecks openTimeChecks = {});

    Label* CalibLabel1;
    Edit* DriftEdit;
    Label* CalibLabel2;
    Edit* PeriodEdit;
    BitBtn* OKBitBtn;
    BitBtn* CancelBitBtn;
    Panel* Panel1;
    RadioButton* GainsRadioButton;
    RadioButton* LosesRadioButton;
    Panel* Panel2;
    RadioButton* SecondsRadioButton;
    RadioButton* MinutesRadioButton;
    Panel* Panel3;
    RadioButton* DaysRadioButton;
    RadioButton* WeeksRadioButton;
    Button* TimeChecksButton;

    void FormShow(Component& Sender);
    void EditKeyPress(Component& Sender, char& key);
    void OKBitBtnClick(Component& Sender);
    void CancelBitBtnClick(Component& Sender);
    void TimeChecksButtonClick(Component& Sender);

private:
    CorrectionState& m_state;
    // The drift of the measured rate on the slider, where the dialog shows it.
    std::optional<CalibrationEntries> m_measuredDrift;
    PlaceSliderRate m_placeSliderRate;
    OpenTimeChecks m_openTimeChecks;
};

} // namespace horavell
