#include "ui/Main.h"

#include "core/CorrectionTick.h"
#include "core/DateTime.h"
#include "core/DriftFit.h"
#include "core/Errors.h"
#include "ports/InstancePort.h"
#include "ports/LocalePort.h"
#include "ports/ProgramFilesPort.h"
#include "settings/SettingKeys.h"
#include "settings/SettingsFile.h"
#include "toolkit/Application.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/Menu.h"
#include "toolkit/Panel.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/Timer.h"
#include "tray/TrayIcon.h"
#include "ui/About.h"
#include "ui/Calibration.h"
#include "ui/LateSaveReports.h"
#include "ui/Layout.h"
#include "ui/Pictures.h"
#include "ui/TimeChecks.h"
#include "ui/TimeChecksText.h"

#include <string>
#include <utility>

namespace horavell {

namespace {

constexpr char HelpFileName[] = "Horavell.hlp";
constexpr char HelpFailedMessage[] = "Unable to open Help file)";
constexpr char SentenceStart[] = "Your computer's time will run ";
constexpr char AwaitingOkStart[] = "With OK, your computer's time will run ";
constexpr char UsualSpeed[] = "at its usual speed.";
// What a screen reader calls the slider; its value is the sentence.
constexpr char SliderName[] = "Rate";

// The sentence under the slider for the rate it shows; `start` is SentenceStart, or
// AwaitingOkStart for a rate the time checks measured that is not in force yet.
std::string speedSentence(double tweak, char decimalSeparator, const char* start) {
    switch (TweakDirection(tweak)) {
    case TweakSpeed::Faster:
        return start + TweakPercentText(tweak, decimalSeparator) + "% faster than usual.";
    case TweakSpeed::Slower:
        return start + TweakPercentText(tweak, decimalSeparator) + "% slower than usual.";
    case TweakSpeed::Usual:
        break;
    }
    return std::string(start) + UsualSpeed;
}

// The user has given the five calibration entries their values, through the dialog's OK or Reset.
void noteCalibrationChange(Settings& settings) {
    settings.noteUserChange({SettingKey::LosesGains, SettingKey::Drift, SettingKey::SecsMins,
                             SettingKey::Period, SettingKey::DaysWeeks});
}

// The directory part of a program file's full path, up to and including its last separator;
// empty when the path has none.
std::string directoryOf(const std::string& path, const std::string& separators) {
    const std::string::size_type last = path.find_last_of(separators);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

} // namespace

class TMainForm::Host : public TickHost, public SettingsHost {
public:
    explicit Host(TMainForm& form) : m_form(form) {}

    void setCaption(const std::string& caption) override { m_form.setCaption(caption); }
    void postingAnswered(const ClockAnswer& answer) override {
        m_form.m_lastPosting = LastPosting{answer.set, answer.movedMs,
                                           m_form.m_ports.clock.GetLocalTime(), answer.trouble};
        m_form.showTrayHint();
        m_form.m_reports.report(answer);
    }
    bool askToMove(const std::string& text) override {
        Application& app = m_form.application();
        return app.AskYesNo(text, app.Title());
    }
    void tellMoveSkipped(const std::string& text) override {
        Application& app = m_form.application();
        app.MessageBox(text, app.Title());
    }
    bool autoClosedownChecked() override { return m_form.AutoClosedownItm->Checked(); }
    bool minimizeOnRunChecked() override { return m_form.MinimizeItm->Checked(); }
    void minimizeApplication() override { m_form.application().Minimize(); }
    void closeMainForm() override { m_form.Close(); }
    void recordPostTime() override {
        m_form.m_settings.RecordPostTime(m_form.m_state, *this, m_form.m_ports.clock);
    }
    LocaleSettings locale() override { return m_form.m_locale; }
    std::optional<ClockAnswer> waitForAnswer(ClockSetting& setting) override {
        std::optional<ClockAnswer> answer;
        if (!m_form.application().waitUntil([&] { return (answer = setting.answer()).has_value(); },
                                            [&] { return setting.wake(); }))
            return std::nullopt;
        return answer;
    }

    void placeSliderRate(double tweak) override { m_form.placeSliderRate(tweak); }
    void setAutoClosedownChecked(bool checked) override {
        m_form.AutoClosedownItm->setChecked(checked);
    }
    void setMinimizeOnRunChecked(bool checked) override { m_form.MinimizeItm->setChecked(checked); }
    bool displayHintsChecked() override { return m_form.DisplayHintsItm->Checked(); }
    void setDisplayHintsChecked(bool checked) override {
        m_form.DisplayHintsItm->setChecked(checked);
    }
    void setShowHint(bool show) override { m_form.setShowHint(show); }
    void setHintColorToWindowBackground() override {
        m_form.application().setHintColor(Color::Window);
    }
    void setHintPause(std::int32_t ms) override { m_form.application().setHintPause(ms); }

private:
    TMainForm& m_form;
};

TMainForm::TMainForm(Component* owner, Ports& ports)
    : Form(owner), m_ports(ports), m_locale(ports.locale.read()),
      m_saves(ports.profiles, ports.saveSignal), m_settings(m_saves, ports.programFiles),
      m_reports(application(), ports.remedies), m_host(std::make_unique<Host>(*this)),
      m_lateSaves(std::make_unique<LateSaveReports>(*this, m_saves)) {
    setName("MainForm");
    setCaption("Horavell");
    setClientWidth(424);
    setClientHeight(108);
    setPosition(FormPosition::ScreenCenter);
    setFont({"Arial", 13, false, false, Color::WindowText});
    setColor(Color::BtnFace);
    buildControls();
    buildComponents();
    m_dailyCheck = std::make_unique<ServerCheck>(*this, ports.clock, ports.timeServers);

    OnCreate = [this](Component& sender) { FormCreate(sender); };
    OnShow = [this](Component& sender) { FormShow(sender); };
    OnClose = [this](Component& sender, CloseAction& action) { FormClose(sender, action); };

    // The desktop's regional settings are followed for the whole run; the end of the session
    // saves what the user applied.
    Application& app = application();
    app.OnSettingChange = [this](Component& sender) { ApplicationSettingChange(sender); };
    app.OnEndSession = [this](Component& sender) { ApplicationEndSession(sender); };
}

TMainForm::~TMainForm() {
    m_lateSaves.reset();
    // The components go first, while the state and the host that their handlers reach are still
    // there.
    destroyComponents();
    Application& app = application();
    app.OnSettingChange = nullptr;
    app.OnEndSession = nullptr;
}

void TMainForm::buildControls() {
    const std::string usualSentence = std::string(SentenceStart) + UsualSpeed;
    const horavell::Font slowerFont{"Arial", 16, false, false, Color::CaptionText};
    const horavell::Font fasterFont{"Arial", 16, false, true, Color::CaptionText};
    // A table for each parent, in drawing order.
    placeDesigned(
        *this, *this,
        ControlDesign<BitBtn>{.control = OKBitBtn,
                              .name = "OKBitBtn",
                              .bounds = {0, 80, 81, 25},
                              .caption = "&OK",
                              .look = {.kind = BitBtnKind::OK, .glyph = &okGlyph(), .numGlyphs = 2},
                              .hint = "Apply the change, if any.",
                              .tabOrder = 0},
        ControlDesign<BitBtn>{
            .control = CancelBitBtn,
            .name = "CancelBitBtn",
            .bounds = {84, 80, 85, 25},
            .caption = "&Cancel",
            .look = {.kind = BitBtnKind::Cancel, .glyph = &cancelGlyph(), .numGlyphs = 2},
            .hint = "Leave scroll button where it was last.",
            .tabOrder = 1},
        ControlDesign<BitBtn>{.control = CalibrateBitBtn,
                              .name = "CalibrateBitBtn",
                              .bounds = {324, 80, 97, 25},
                              .caption = "C&alibrate...",
                              .look = {.glyph = &cogGlyph()},
                              .hint = "For precise setting of correction...",
                              .tabOrder = 2},
        ControlDesign<Panel>{.control = MainPanel,
                             .name = "MainPanel",
                             .bounds = {0, 4, 421, 41},
                             .color = Color::ActiveCaption,
                             .look = {.bevelOuter = BevelCut::Lowered,
                                      .bevelInner = BevelCut::None,
                                      .bevelWidth = 6},
                             .tabOrder = 3},
        ControlDesign<Label>{
            .control = TextLabel,
            .name = "TextLabel",
            .bounds = {0, 52, 425, 20},
            .caption = usualSentence,
            .look = {.fixedSize = true, .alignment = Alignment::LeftJustify, .wordWrap = true}},
        ControlDesign<Button>{.control = ResetButton,
                              .name = "ResetButton",
                              .bounds = {228, 80, 91, 25},
                              .caption = "&Reset",
                              .hint = "...so no tweaking occurs.",
                              .tabOrder = 4});
    placeDesigned(*this, *MainPanel,
                  ControlDesign<Label>{.control = SlowerLabel,
                                       .name = "SlowerLabel",
                                       .bounds = {12, 12, 48, 18},
                                       .caption = "Slower",
                                       .font = slowerFont,
                                       .color = Color::ActiveCaption},
                  ControlDesign<ScrollBar>{.control = MainScrollBar,
                                           .name = "MainScrollBar",
                                           .bounds = {68, 8, 281, 25},
                                           .hint = "Click on arrows for fine adjustment.",
                                           .tabOrder = 0,
                                           .accessibleName = SliderName},
                  ControlDesign<Label>{.control = FasterLabel,
                                       .name = "FasterLabel",
                                       .bounds = {360, 12, 53, 19},
                                       .caption = "Faster",
                                       .font = fasterFont,
                                       .color = Color::ActiveCaption,
                                       .look = {.fixedSize = true}});

    // One position is one millisecond per posting interval; the sentence is what the slider reads.
    MainScrollBar->setParams(0, -5000, 5000);
    MainScrollBar->setSmallChange(1);
    MainScrollBar->setLargeChange(100);
    MainScrollBar->setValueText(usualSentence);

    OKBitBtn->OnClick = [this](Component& sender) { OKBitBtnClick(sender); };
    CancelBitBtn->OnClick = [this](Component& sender) { CancelBitBtnClick(sender); };
    CalibrateBitBtn->OnClick = [this](Component& sender) { CalibrateBitBtnClick(sender); };
    MainScrollBar->OnChange = [this](Component& sender) { MainScrollBarChange(sender); };
    ResetButton->OnClick = [this](Component& sender) { ResetButtonClick(sender); };
}

void TMainForm::buildMenu() {
    TrayPopupMenu = new PopupMenu(this);
    TrayPopupMenu->setName("TrayPopupMenu");
    struct ItemDesign {
        MenuItem*& item;
        const char* name;
        const char* caption;
        bool columnBreak;
        void (TMainForm::*handler)(Component&);
    };
    // Menu order: an item joins the menu as it is made.
    const ItemDesign items[] = {
        {TweakItm, "TweakItm", "&Tweak...", false, &TMainForm::TweakItmClick},
        {DisplayHintsItm, "DisplayHintsItm", "&Display Hints", false,
         &TMainForm::DisplayHintsItmClick},
        {AutoClosedownItm, "AutoClosedownItm", "Auto &Closedown", false,
         &TMainForm::AutoClosedownItmClick},
        {MinimizeItm, "MinimizeItm", "&Minimize on Run", false, &TMainForm::MinimizeItmClick},
        {HelpItm, "HelpItm", "&Help...", true, &TMainForm::HelpItmClick},
        {AboutItm, "AboutItm", "&About", false, &TMainForm::AboutItmClick},
        {ExitItm, "ExitItm", "&Exit", true, &TMainForm::ExitItmClick},
    };
    for (const ItemDesign& design : items) {
        design.item = new MenuItem(TrayPopupMenu);
        design.item->setName(design.name);
        design.item->setCaption(design.caption);
        design.item->setBreak(design.columnBreak);
        design.item->OnClick = [this, handler = design.handler](Component& sender) {
            (this->*handler)(sender);
        };
    }
    // The items whose check mark is an option.
    for (MenuItem* option : {DisplayHintsItm, AutoClosedownItm, MinimizeItm})
        option->setCheckable(true);
}

void TMainForm::buildComponents() {
    MainTimer = new Timer(this);
    MainTimer->setName("MainTimer");
    MainTimer->setInterval(1000);
    MainTimer->setEnabled(false);
    MainTimer->OnTimer = [this](Component& sender) { MainTimerTimer(sender); };

    buildMenu();

    TrayIcon = new TTrayIcon(this, m_ports.shell, m_ports.osVersion);
    TrayIcon->setName("TrayIcon");
    TrayIcon->setActive(true);
    TrayIcon->setHint("Horavell");
    TrayIcon->setIcon(programIcon(application()));
    TrayIcon->setPopupMenu(TrayPopupMenu);
    TrayIcon->setSeparateIcon(false);
}

void TMainForm::FormCreate(Component& /*Sender*/) {
    m_state.ProgramDir = directoryOf(m_ports.programFiles.programFilePath(),
                                     m_ports.programFiles.directorySeparators());
    application().setHelpFile(m_state.ProgramDir + HelpFileName);
    m_state.LastPostTick = 0;
    m_state.FirstTick = true;
}

bool TMainForm::claimSettingsFile() {
    const std::string settings = settingsFilePath(m_ports.programFiles, m_state.ProgramDir);
    return m_ports.instance.claim(settings, [this] {
        // An event like any other: an error goes to the standard error box.
        application().dispatch([this] {
            if (application().windowMinimized())
                TweakItmClick(*this);
        });
    });
}

void TMainForm::FormShow(Component& /*Sender*/) {
    m_settings.LoadSettings(m_state, *m_host);
    showTrayHint();
    m_state.CaptionSuffix = " ";
    MainTimer->setEnabled(true);
}

// The program ends only once what it saved is in the file: a file system that does not take it
// in time keeps the program running, as a file that cannot be written does.
void TMainForm::FormClose(Component& /*Sender*/, CloseAction& /*Action*/) {
    m_settings.SaveSettings(m_state, *m_host);
    if (m_saves.flush(EndSaveWaitMs) != QueuedProfileStore::Flushed::Written)
        throw unableToWrite(settingsFilePath(m_ports.programFiles, m_state.ProgramDir));
}

// Every change of the position (a move by the user, or the program placing a rate) first makes
// the slider's rate the position's whole rate; placeSliderRate then puts its exact rate back.
void TMainForm::MainScrollBarChange(Component& /*Sender*/) {
    m_measuredOnSlider = false;
    showSliderTweak(PositionToTweak(MainScrollBar->Position(), MainScrollBar->Max()));
}

void TMainForm::placeSliderRate(double tweak) {
    placeSliderRate(tweak, false);
}

// A rate the program put on the slider is told once to a screen reader when it changes the
// sentence: the user's own moves of the slider are heard as its value.
void TMainForm::placeSliderRate(double tweak, bool measured) {
    const std::string before = TextLabel->Caption();
    MainScrollBar->setPosition(TweakToPosition(tweak, MainScrollBar->Max()));
    m_measuredOnSlider = measured;
    showSliderTweak(tweak);
    if (TextLabel->Caption() != before)
        application().Announce(TextLabel->Caption());
}

// The sentence tells a measured rate as one that OK puts in force, until OK does or the user
// moves the slider.
void TMainForm::showSliderTweak(double tweak) {
    m_state.SliderTweak = tweak;
    const bool awaitsOk = m_measuredOnSlider && tweak != m_state.AppliedTweak;
    const std::string sentence =
        speedSentence(tweak, m_locale.decimalSeparator, awaitsOk ? AwaitingOkStart : SentenceStart);
    TextLabel->setCaption(sentence);
    MainScrollBar->setValueText(sentence);
}

void TMainForm::showTrayHint() {
    TrayIcon->setHint(trayHint(m_state.AppliedTweak, m_lastPosting, m_locale));
}

void TMainForm::MainTimerTimer(Component& /*Sender*/) {
    runCorrectionTick(m_state, m_ports.clock, *m_host);
    checkWithServerDaily();
}

void TMainForm::checkWithServerDaily() {
    const TimeCheckLog& log = m_state.TimeChecks;
    // The dialog makes its own checks while it is open.
    if (!log.dailyServerCheck || m_dailyCheck->running() || TimeChecksForm)
        return;
    // The tick count runs on through sleep, so a resume a day later tries at its first tick.
    const std::uint32_t tick = m_ports.clock.GetTickCount();
    if (m_dailyCheckTick && tick - *m_dailyCheckTick < static_cast<std::uint32_t>(msPerDay))
        return;
    m_dailyCheckTick = tick;
    // A server's check of less than a day ago (in this run or the last): the next is due a day
    // after it.
    const std::int64_t now = checkMsOf(m_ports.clock.GetLocalTime());
    for (const TimeCheck& check : log.checks)
        if (const std::int64_t age = now - check.pcMs;
            !check.server.empty() && age >= 0 && age < msPerDay) {
            m_dailyCheckTick = tick - static_cast<std::uint32_t>(age);
            return;
        }
    std::string server = log.server;
    if (server.empty())
        if (const std::vector<std::string> configured = m_ports.timeServers.configuredServers();
            !configured.empty())
            server = configured.front();
    if (server.empty())
        return;
    try {
        m_dailyCheck->start(
            server, [this, server](const ServerCheckEnd& end) { serverChecked(end, server); });
    } catch (const Error&) {
        // A server that cannot even be asked tells the user nothing here; the dialog's own
        // check says why.
    }
}

// A good answer is noted as the dialog notes it; a missing or bad one is simply tried again the
// next day.
void TMainForm::serverChecked(const ServerCheckEnd& end, const std::string& server) {
    if (!end.reading)
        return;
    TimeCheckLog& log = m_state.TimeChecks;
    noteTimeCheck(log, end.reading->pcMs, end.reading->trueMs, end.reading->uncertaintyMs, server);
    m_settings.SaveTimeChecks(m_state, *m_host);
    const std::optional<DriftFit> fit = fitDrift(log.checks);
    if (!fit || m_toldServerRate)
        return;
    const double rate = DriftToTweak(fit->msPerDay);
    const double error = std::abs(DriftToTweak(fit->standardError));
    if (!(std::abs(rate - m_state.AppliedTweak) > error))
        return;
    m_toldServerRate = true;
    application().MessageBox(serverRateMessage(rate, error, m_state.AppliedTweak, m_locale),
                             application().Title());
}

void TMainForm::OKBitBtnClick(Component& /*Sender*/) {
    m_state.AppliedTweak = m_state.SliderTweak;
    showSliderTweak(m_state.SliderTweak);
    m_settings.noteUserChange({SettingKey::TweakMillisecs});
    showTrayHint();
    application().Minimize();
}

void TMainForm::CancelBitBtnClick(Component& /*Sender*/) {
    application().Minimize();
}

void TMainForm::CalibrateBitBtnClick(Component& /*Sender*/) {
    CalibrationForm = createForm<TCalibrationForm>(
        this, m_state, PlaceSliderRate([this](double tweak) { placeSliderRate(tweak); }),
        TCalibrationForm::OpenTimeChecks([this] { return openTimeChecks(); }));
    const int result = CalibrationForm->ShowModal();
    CalibrationForm->Release();
    CalibrationForm = nullptr;
    // The dialog's OK stores its entries, also when deriving the rate from them then fails.
    if (result == mrOk)
        noteCalibrationChange(m_settings);
}

// Opened over the calibration dialog, owned by this window like the other dialogs; true when
// the user put its rate on the slider.
bool TMainForm::openTimeChecks() {
    TimeChecksContext context{
        m_ports.clock,
        m_ports.timeServers,
        [this] { return m_locale; },
        [this] { m_settings.SaveTimeChecks(m_state, *m_host); },
        [this] { return m_settings.timeChecksError(); },
        [this](double tweak) { placeSliderRate(tweak, true); },
    };
    TimeChecksForm = createForm<TTimeChecksForm>(this, m_state, std::move(context));
    const int result = TimeChecksForm->ShowModal();
    TimeChecksForm->Release();
    TimeChecksForm = nullptr;
    return result == mrOk;
}

void TMainForm::TweakItmClick(Component& /*Sender*/) {
    placeSliderRate(m_state.AppliedTweak);
    // The window comes back as it first showed, with the focus on OK: Enter then applies the
    // rate instead of clicking again the button used last. Behind an open dialog the window
    // takes no focus: the dialog comes back with its own.
    if (OKBitBtn->CanFocus())
        setActiveControl(OKBitBtn);
    application().Restore();
}

void TMainForm::DisplayHintsItmClick(Component& /*Sender*/) {
    DisplayHintsItm->setChecked(!DisplayHintsItm->Checked());
    setShowHint(DisplayHintsItm->Checked());
    m_settings.noteUserChange({SettingKey::DisplayHints});
}

void TMainForm::AutoClosedownItmClick(Component& /*Sender*/) {
    AutoClosedownItm->setChecked(!AutoClosedownItm->Checked());
    m_settings.noteUserChange({SettingKey::AutoClosedown});
}

void TMainForm::MinimizeItmClick(Component& /*Sender*/) {
    MinimizeItm->setChecked(!MinimizeItm->Checked());
    m_settings.noteUserChange({SettingKey::MinimizeOnRun});
}

void TMainForm::HelpItmClick(Component& /*Sender*/) {
    Application& app = application();
    if (!app.HelpContents())
        app.MessageBox(HelpFailedMessage, app.Title());
}

void TMainForm::AboutItmClick(Component& /*Sender*/) {
    AboutForm = createForm<TAboutForm>(this);
    TrayIcon->setActive(false);
    AboutForm->ShowModal();
    AboutForm->Release();
    AboutForm = nullptr;
    TrayIcon->setActive(true);
}

void TMainForm::ExitItmClick(Component& /*Sender*/) {
    Close();
}

void TMainForm::ResetButtonClick(Component& /*Sender*/) {
    placeSliderRate(0.0);
    const CorrectionState defaults;
    m_state.CalibLoses = defaults.CalibLoses;
    m_state.CalibDrift = defaults.CalibDrift;
    m_state.CalibSeconds = defaults.CalibSeconds;
    m_state.CalibPeriod = defaults.CalibPeriod;
    m_state.CalibDays = defaults.CalibDays;
    noteCalibrationChange(m_settings);
}

void TMainForm::ApplicationSettingChange(Component& /*Sender*/) {
    m_locale = m_ports.locale.read();
    // Until the settings are loaded the tip is the program's name alone.
    if (MainTimer->Enabled())
        showTrayHint();
}

void TMainForm::ApplicationEndSession(Component& /*Sender*/) {
    // The session ends now, so nothing may be shown and the program halts whatever the save
    // does: a file that cannot be written then keeps what it held, and a save that the file
    // system has not taken in time is named on the standard error stream as the program ends.
    try {
        m_settings.SaveSettings(m_state, *m_host);
    } catch (const std::exception&) {
    }
    m_saves.flush(EndSaveWaitMs);
}

} // namespace horavell
