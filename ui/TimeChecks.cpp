#include "ui/TimeChecks.h"

#include "core/DriftFit.h"
#include "core/Errors.h"
#include "core/TimeText.h"
#include "toolkit/Application.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Button.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Edit.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "toolkit/ListBox.h"
#include "toolkit/Timer.h"
#include "ui/DriftPicture.h"
#include "ui/Layout.h"
#include "ui/Pictures.h"
#include "ui/ServerCheck.h"
#include "ui/TimeChecksText.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace horavell {

TTimeChecksForm::TTimeChecksForm(Component* owner, CorrectionState& state,
                                 TimeChecksContext context)
    : Form(owner), m_state(state), m_context(std::move(context)) {
    setName("TimeChecksForm");
    setCaption("Horavell - Time checks");
    setClientWidth(436);
    setClientHeight(424);
    setPosition(FormPosition::ScreenCenter);
    setFont({"Arial", 13});

    placeDesigned(
        *this, *this,
        ControlDesign<Label>{.control = TimeLabel,
                             .name = "TimeLabel",
                             .bounds = {8, 12, 212, 20},
                             .caption = "PC time (type the true time over it):",
                             .look = {.fixedSize = true}},
        ControlDesign<Edit>{.control = TimeEdit,
                            .name = "TimeEdit",
                            .bounds = {222, 8, 98, 24},
                            .tabOrder = 0,
                            .accessibleName = "PC time (type the true time over it)"},
        ControlDesign<Button>{.control = NoteButton,
                              .name = "NoteButton",
                              .bounds = {328, 8, 100, 25},
                              .caption = "&Note",
                              .tabOrder = 1},
        ControlDesign<Label>{.control = ListLabel,
                             .name = "ListLabel",
                             .bounds = {8, 40, 320, 16},
                             .caption = "Date, PC time, true time, PC ahead (+) or behind (-):",
                             .look = {.fixedSize = true}},
        // The whole width, for a time server's check in 12-hour times to show its mark.
        ControlDesign<ListBox>{
            .control = CheckListBox,
            .name = "CheckListBox",
            .bounds = {8, 58, 420, 90},
            .tabOrder = 2,
            .accessibleName = "Time checks: date, PC time, true time, PC ahead (+) or behind (-)"},
        // At the right end of the bottom row, below the list's end and apart from Close.
        ControlDesign<Button>{.control = RemoveButton,
                              .name = "RemoveButton",
                              .bounds = {328, 392, 100, 25},
                              .caption = "&Remove",
                              .tabOrder = 3},
        ControlDesign<Label>{.control = ServerLabel,
                             .name = "ServerLabel",
                             .bounds = {8, 158, 72, 20},
                             .caption = "Time server:",
                             .look = {.fixedSize = true}},
        ControlDesign<Edit>{.control = ServerEdit,
                            .name = "ServerEdit",
                            .bounds = {82, 154, 178, 24},
                            .tabOrder = 4,
                            .accessibleName = "Time server"},
        ControlDesign<Button>{.control = ServerButton,
                              .name = "ServerButton",
                              .bounds = {268, 154, 160, 25},
                              .caption = "Check with a &time server",
                              .tabOrder = 5},
        ControlDesign<CheckBox>{.control = DailyCheckBox,
                                .name = "DailyCheckBox",
                                .bounds = {8, 184, 420, 20},
                                .caption = "Check once a &day when a time server answers",
                                .tabOrder = 6},
        ControlDesign<Image>{
            .control = DriftImage, .name = "DriftImage", .bounds = {8, 208, 420, 96}},
        ControlDesign<Label>{.control = ScaleLabel,
                             .name = "ScaleLabel",
                             .bounds = {8, 306, 420, 16},
                             .look = {.fixedSize = true}},
        ControlDesign<Label>{.control = ResultLabel,
                             .name = "ResultLabel",
                             .bounds = {8, 326, 420, 62},
                             .look = {.fixedSize = true, .wordWrap = true}},
        ControlDesign<Button>{.control = UseButton,
                              .name = "UseButton",
                              .bounds = {8, 392, 100, 25},
                              .caption = "&Use this rate",
                              .tabOrder = 7},
        // The checks are kept whichever way the dialog closes: the button closes it.
        ControlDesign<BitBtn>{
            .control = CancelBitBtn,
            .name = "CancelBitBtn",
            .bounds = {116, 392, 75, 25},
            .caption = "&Close",
            .look = {.kind = BitBtnKind::Cancel, .glyph = &cancelGlyph(), .numGlyphs = 2},
            .tabOrder = 8});
    // Typed over, as the label says: a click into the running time selects it.
    TimeEdit->setSelectAllOnClick(true);
    // Enter in the field notes the true time typed there.
    NoteButton->setDefault(true);
    CheckListBox->setColumns({"Date", "PC time", "true time", "PC ahead (+) or behind (-)"});

    m_serverCheck = std::make_unique<ServerCheck>(*this, m_context.clock, m_context.servers);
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
    ServerButton->OnClick = [this](Component& sender) { ServerButtonClick(sender); };
    DailyCheckBox->OnClick = [this](Component& sender) { DailyCheckBoxClick(sender); };
}

TTimeChecksForm::~TTimeChecksForm() = default;

// The focus starts on Note, so that the field runs; Tab or a click puts it in the field.
void TTimeChecksForm::FormShow(Component&) {
    const TimeCheckLog& log = m_state.TimeChecks;
    std::string server = log.server;
    if (server.empty())
        if (const std::vector<std::string> configured = m_context.servers.configuredServers();
            !configured.empty())
            server = configured.front();
    ServerEdit->setText(server);
    DailyCheckBox->setChecked(log.dailyServerCheck);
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

// The check is noted once the server's answer has come; the window goes on meanwhile. The
// server the user asked is kept for the next time, and for the daily check.
void TTimeChecksForm::ServerButtonClick(Component&) {
    std::string server = ServerEdit->Text();
    server.erase(0, server.find_first_not_of(' '));
    server.erase(server.find_last_not_of(' ') + 1);
    if (server.empty())
        throw Error("Type the name of a time server first, such as ntp.example.org");
    ServerButton->setEnabled(false);
    try {
        m_serverCheck->start(server, [this, server](const ServerCheckEnd& end) {
            ServerButton->setEnabled(true);
            if (!end.reading)
                throw Error(end.failure);
            TimeCheckLog& log = m_state.TimeChecks;
            noteTimeCheck(log, end.reading->pcMs, end.reading->trueMs, end.reading->uncertaintyMs,
                          server);
            log.server = server;
            showChecks();
            m_context.saveChecks();
            application().Announce(ResultLabel->Caption());
        });
    } catch (...) {
        ServerButton->setEnabled(true);
        throw;
    }
}

void TTimeChecksForm::DailyCheckBoxClick(Component&) {
    m_state.TimeChecks.dailyServerCheck = DailyCheckBox->Checked();
    m_context.saveChecks();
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
    showPicture(fit);
}

void TTimeChecksForm::showPicture(const std::optional<DriftFit>& fit) {
    const std::vector<TimeCheck>& checks = m_state.TimeChecks.checks;
    std::vector<DriftMark> marks;
    for (const TimeCheck& check : checks)
        marks.push_back({check.trueMs, ownOffsetMs(check), check.errorMs, !check.server.empty()});
    // The fitted drift through the checks in the order of their true times.
    std::vector<DriftSegment> segments;
    if (fit) {
        std::vector<std::size_t> order(checks.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return checks[a].trueMs < checks[b].trueMs;
        });
        for (std::size_t i = 1; i < order.size(); ++i)
            segments.push_back({checks[order[i - 1]].trueMs, fit->fittedMs[order[i - 1]],
                                checks[order[i]].trueMs, fit->fittedMs[order[i]]});
    }
    const DriftPicture picture =
        drawDrift(marks, segments, DriftImage->Width(), DriftImage->Height());
    DriftImage->setPicture(picture.bitmap);
    const LocaleSettings locale = m_context.locale();
    const std::string scale = checks.empty()
                                  ? std::string()
                                  : driftScaleText(picture.topOffsetMs, picture.bottomOffsetMs,
                                                   picture.firstMs, picture.lastMs, locale);
    ScaleLabel->setCaption(scale);
    DriftImage->setAccessibleName(driftPictureName(fit, checks.size(), locale));
}

} // namespace horavell
