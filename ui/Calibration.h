#pragma once

#include "core/Correction.h"
#include "toolkit/Form.h"
#include "ui/SliderRate.h"

namespace horavell {

class BitBtn;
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
class TCalibrationForm : public Form {
public:
    TCalibrationForm(Component* owner, CorrectionState& state, PlaceSliderRate placeSliderRate);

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

    void FormShow(Component& Sender);
    void EditKeyPress(Component& Sender, char& key);
    void OKBitBtnClick(Component& Sender);
    void CancelBitBtnClick(Component& Sender);

private:
    CorrectionState& m_state;
    PlaceSliderRate m_placeSliderRate;
};

} // namespace horavell
