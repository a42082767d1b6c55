#include "ui/TimeChecks.h"

#include "core/DriftFit.h"
#include "core/TimeText.h"
#include "toolkit/Application.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Button.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/ListBox.h"
#include "toolkit/Timer.h"
#include "ui/Layout.h"
#include "ui/Pictures.h"
#include "ui/TimeChecksText.h"

#include <utility>
#include <vector>

namespace horavell {

TTimeChecksForm::TTimeChecksForm(Component* owner, CorrectionState& state,
                                 TimeChecksContext context)
    : Form(owner), m_state(state), m_context(std::move(context)) {
    setName("TimeChecksForm");
    setCaption("Horavell - Time checks");
    setClientWidth(436);
    setClientHeight(232);
    setPosition(FormPosition::ScreenCenter);
    setFont({"Arial", 13});

    TimeLabel = place<Label>(*this, *this, "TimeLabel", {8, 12, 212, 20},
                             "PC time (type the true time over it):");
    TimeLabel->setAutoSize(false);
    TimeEdit = place<Edit>(*this, *this, "TimeEdit", {222, 8, 98, 24});
    TimeEdit->setTabOrder(0);
    TimeEdit->setAccessibleName("PC time (type the true time over it)");
    NoteButton = place<Button>(*this, *this, "NoteButton", {328, 8, 100, 25}, "&Note");
    NoteButton->setDefault(true);
    NoteButton->setTabOrder(1);
    ListLabel = place<Label>(*this, *this, "ListLabel", {8, 40, 320, 16},
                             "Date, PC time, true time, PC ahead (+) or behind (-):");
    ListLabel->setAutoSize(false);
    CheckListBox = place<ListBox>(*this, *this, "CheckListBox", {8, 58, 312, 90});
    CheckListBox->setTabOrder(2);
    CheckListBox->setAccessibleName(
        "Time checks: date, PC time, true time, PC ahead (+) or behind (-)");
    RemoveButton = place<Button>(*this, *this, "RemoveButton", {328, 58, 100, 25}, "&Remove");
    RemoveButton->setTabOrder(3);
    ResultLabel = place<Label>(*this, *this, "ResultLabel", {8, 154, 420, 46});
    ResultLabel->setAutoSize(false);
    ResultLabel->setWordWrap(true);
    UseButton = place<Button>(*this, *this, "UseButton", {8, 204, 100, 25}, "&Use this rate");
    UseButton->setTabOrder(4);
    CancelBitBtn = kindButton(*this, "CancelBitBtn", {116, 204, 75, 25}, "&Cancel",
                              BitBtnKind::Cancel, cancelGlyph(), 5);
    TimeTimer = new Timer(this);
    TimeTimer->setName("TimeTimer");
    TimeTimer->setInterval(1000);
    TimeTimer->setEnabled(false);

    OnShow = [this](Component& sender) { FormShow(sender); };
    TimeTimer->OnTimer = [this](Component& sender) { TimeTimerTimer(sender); };
    TimeEdit->OnChange = [this](Component& sender) { TimeEditChange(sender); };
    NoteButton->OnClick = [this](Component& sender) { NoteButtonClick(sender); };
    CheckListBox->OnClick = [this](Component& sender) { CheckListBoxClick(sender); };
    RemoveButton->OnClick = [this](Component& sender) { RemoveButtonClick(sender); };
    UseButton->OnClick = [this](Component& sender) { UseButtonClick(sender); };
}

// The focus starts on Note, so that the field runs; Tab or a click puts it in the field.
void TTimeChecksForm::FormShow(Component&) {
    showPcTime();
    showChecks();
    setActiveControl(NoteButton);
    TimeTimer->setEnabled(true);
}

void TTimeChecksForm::TimeTimerTimer(Component&) {
    showPcTime();
}

// The field's OnChange runs for the program's own texts too; only the user's edits count.
void TTimeChecksForm::TimeEditChange(Component&) {
    if (!m_showingPcTime)
        m_edited = true;
}

void TTimeChecksForm::showPcTime() {
    // A native field loses its selection when its text is set, so the field stands still while
    // the user is in it.
    if (m_edited || ActiveControl() == TimeEdit)
        return;
    m_showingPcTime = true;
    TimeEdit->setText(LongTimeText(m_context.clock.GetLocalTime(), m_context.locale()));
    m_showingPcTime = false;
}

// The check is taken at the moment of the press: the PC's time then, against the true time
// typed for that moment.
void TTimeChecksForm::NoteButtonClick(Component&) {
    const std::int64_t pcMs = checkMsOf(m_context.clock.GetLocalTime());
    const std::int64_t trueMs = parseTrueTime(TimeEdit->Text(), pcMs, m_context.locale());
    noteTimeCheck(m_state.TimeChecks, pcMs, trueMs);
    m_edited = false;
    setActiveControl(NoteButton);
    showPcTime();
    showChecks();
    m_context.saveChecks();
    application().Announce(ResultLabel->Caption());
}

void TTimeChecksForm::CheckListBoxClick(Component&) {
    RemoveButton->setEnabled(CheckListBox->ItemIndex() >= 0);
}

void TTimeChecksForm::RemoveButtonClick(Component&) {
    const int index = CheckListBox->ItemIndex();
    std::vector<TimeCheck>& checks = m_state.TimeChecks.checks;
    if (index < 0 || index >= static_cast<int>(checks.size()))
        return;
    checks.erase(checks.begin() + index);
    CheckListBox->setItemIndex(-1);
    // Remove goes grey with no line selected; the focus stays on the list for the keyboard.
    setActiveControl(CheckListBox);
    showChecks();
    m_context.saveChecks();
    application().Announce(ResultLabel->Caption());
}

void TTimeChecksForm::UseButtonClick(Component&) {
    if (!m_rate)
        return;
    m_context.placeSliderRate(*m_rate);
    setModalResult(mrOk);
}

void TTimeChecksForm::showChecks() {
    const LocaleSettings locale = m_context.locale();
    const std::vector<TimeCheck>& checks = m_state.TimeChecks.checks;
    const std::optional<DriftFit> fit = fitDrift(checks);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < checks.size(); ++i)
        lines.push_back(checkLine(checks[i], fit && fit->farOff[i], locale));
    CheckListBox->setItems(std::move(lines));
    RemoveButton->setEnabled(CheckListBox->ItemIndex() >= 0);

    m_rate = fit ? std::optional<double>(DriftToTweak(fit->msPerDay)) : std::nullopt;
    UseButton->setEnabled(m_rate.has_value());
    std::string sentence = resultSentence(fit, checks.size(), locale);
    if (const std::string damaged = m_context.loadError(); !damaged.empty() && checks.empty())
        sentence = "The time checks in the settings file could not be read (" + damaged +
                   "); a new check replaces them.";
    ResultLabel->setCaption(sentence);
}

} // namespace horavell
