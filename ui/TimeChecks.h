#pragma once

#include "core/Correction.h"
#include "ports/ClockPort.h"
#include "ports/LocalePort.h"
#include "ports/TimeServerPort.h"
#include "toolkit/Form.h"
#include "ui/SliderRate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace horavell {

class BitBtn;
class Button;
class CheckBox;
class Edit;
class Image;
class Label;
class ListBox;
class ServerCheck;
class Timer;

// What the time-check dialog needs of the program around it.
struct TimeChecksContext {
    ClockPort& clock;
    TimeServerPort& servers;
    // The regional settings of the moment.
    std::function<LocaleSettings()> locale;
    // Writes the checks to the settings file; raises the file's write error.
    std::function<void()> saveChecks;
    // Why the settings file's checks could not be read at start; empty when they could.
    std::function<std::string()> loadError;
    PlaceSliderRate placeSliderRate;
};

// The time-check dialog: the user compares the PC clock with a reference clock now and then,
// typing the true time over the running PC time and pressing Note; the list keeps the checks,
// and once two lie a day apart the sentence below tells the clock's own drift, the corrections
// the program posted meanwhile taken out, and the rate that corrects it. Use this rate puts that
// rate on the main window's slider exactly and closes the dialog with the result OK, for the
// calibration dialog to close too; Cancel leaves the rate alone. A time server can give a check
// too, to the millisecond; the clock is never set from its answer. The picture shows each check's
// own offset with its error and the fitted drift. The checks themselves are the user's record:
// noting and removing one is kept at once, whichever way the dialog closes.
class TTimeChecksForm : public Form {
public:
    TTimeChecksForm(Component* owner, CorrectionState& state, TimeChecksContext context);
    ~TTimeChecksForm() override;

    Label* TimeLabel = nullptr;
    Edit* TimeEdit = nullptr;
    Button* NoteButton = nullptr;
    Label* ListLabel = nullptr;
    ListBox* CheckListBox = nullptr;
    Button* RemoveButton = nullptr;
    Label* ServerLabel = nullptr;
    Edit* ServerEdit = nullptr;
    Button* ServerButton = nullptr;
    CheckBox* DailyCheckBox = nullptr;
    Image* DriftImage = nullptr;
    Label* ScaleLabel = nullptr;
    Label* ResultLabel = nullptr;
    Button* UseButton = nullptr;
    BitBtn* CancelBitBtn = nullptr;
    Timer* TimeTimer = nullptr;

    void FormShow(Component& Sender);
    void TimeTimerTimer(Component& Sender);
    void TimeEditChange(Component& Sender);
    void NoteButtonClick(Component& Sender);
    void CheckListBoxClick(Component& Sender);
    void RemoveButtonClick(Component& Sender);
    void ServerButtonClick(Component& Sender);
    void DailyCheckBoxClick(Component& Sender);
    void UseButtonClick(Component& Sender);

private:
    // The field follows the PC clock until the user edits it or puts the focus in it.
    void showPcTime();
    // The list, the picture, the sentence and the buttons again from the checks.
    void showChecks();
    void showPicture(const std::optional<DriftFit>& fit);

    CorrectionState& m_state;
    TimeChecksContext m_context;
    bool m_edited = false; // the user edited the field since it last showed the PC time
    bool m_showingPcTime = false;
    std::optional<double> m_rate; // the rate of the checks' drift, once there is one
    std::unique_ptr<ServerCheck> m_serverCheck;
};

} // namespace horavell
