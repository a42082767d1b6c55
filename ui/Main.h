#pragma once

#include "core/Correction.h"
#include "ports/LocalePort.h"
#include "settings/QueuedProfileStore.h"
#include "settings/Settings.h"
#include "toolkit/Events.h"
#include "toolkit/Form.h"
#include "ui/Ports.h"
#include "ui/PostingReports.h"
#include "ui/ServerCheck.h"
#include "ui/TrayHint.h"

#include <memory>
#include <optional>

namespace horavell {

class BitBtn;
class Button;
class Label;
class LateSaveReports;
class MenuItem;
class Panel;
class PopupMenu;
class ScrollBar;
class ServerCheck;
class TAboutForm;
class TCalibrationForm;
class TTimeChecksForm;
class Timer;
class TTrayIcon;

// The main window, where the user sets the correction rate: the slider from "Slower" to
// "Faster" with the sentence that reads it as a percentage, and OK, Cancel, Reset and
// Calibrate. It also holds the one-second correction timer, the notification-area icon and the
// icon's menu, and the one CorrectionState of the run. Created once at start-up; it owns every
// component and every dialog it opens.
class TMainForm : public Form {
public:
    TMainForm(Component* owner, Ports& ports);
    ~TMainForm() override;

    BitBtn* OKBitBtn = nullptr;
    BitBtn* CancelBitBtn = nullptr;
    BitBtn* CalibrateBitBtn = nullptr;
    Panel* MainPanel = nullptr;
    Label* SlowerLabel = nullptr;
    ScrollBar* MainScrollBar = nullptr;
    Label* FasterLabel = nullptr;
    Timer* MainTimer = nullptr;
    TTrayIcon* TrayIcon = nullptr;
    PopupMenu* TrayPopupMenu = nullptr;
    MenuItem* TweakItm = nullptr;
    MenuItem* AutoClosedownItm = nullptr;
    MenuItem* HelpItm = nullptr;
    MenuItem* AboutItm = nullptr;
    MenuItem* ExitItm = nullptr;
    Label* TextLabel = nullptr;
    MenuItem* DisplayHintsItm = nullptr;
    Button* ResetButton = nullptr;
    MenuItem* MinimizeItm = nullptr;

    void FormCreate(Component& Sender);
    void FormShow(Component& Sender);
    void FormClose(Component& Sender, CloseAction& Action);
    void MainScrollBarChange(Component& Sender);
    void MainTimerTimer(Component& Sender);
    void OKBitBtnClick(Component& Sender);
    void CancelBitBtnClick(Component& Sender);
    void CalibrateBitBtnClick(Component& Sender);
    void TweakItmClick(Component& Sender);
    void DisplayHintsItmClick(Component& Sender);
    void AutoClosedownItmClick(Component& Sender);
    void MinimizeItmClick(Component& Sender);
    void HelpItmClick(Component& Sender);
    void AboutItmClick(Component& Sender);
    void ExitItmClick(Component& Sender);
    void ResetButtonClick(Component& Sender);

    // The dialogs while they are open: each is made when its button or item is chosen, owned by
    // this window, and released when it has closed (nullptr otherwise).
    TCalibrationForm* CalibrationForm = nullptr;
    TTimeChecksForm* TimeChecksForm = nullptr; // opened from the calibration dialog
    TAboutForm* AboutForm = nullptr;

    // Puts `tweak` on the slider as the rate it shows (see PlaceSliderRate): the settings load,
    // Tweak..., Reset and the calibration dialog's roads to the slider.
    void placeSliderRate(double tweak);

    // Claims the settings file for this copy of the program (see InstancePort) once FormCreate
    // has found it. False when another copy runs on it and has been asked to come up: this copy
    // is then to end without showing, loading or saving anything. While this copy runs, a later
    // start on the same file brings its window up from the notification area, as Tweak... does.
    bool claimSettingsFile();

    CorrectionState& state() { return m_state; }
    const CorrectionState& state() const { return m_state; }

private:
    // The window as the correction tick and the settings operations see it.
    class Host;

    void buildControls();
    void buildMenu();
    void buildComponents();
    // `measured`: the time checks' rate, which the sentence says OK puts in force.
    void placeSliderRate(double tweak, bool measured);
    void showSliderTweak(double tweak);
    // The tray icon's tip, for the rate in force and the run's last posting.
    void showTrayHint();
    bool openTimeChecks();
    // Once a day, where the user asked for it: a check with the time server, noted without a
    // word; the user is told once a run when the checks then give another rate.
    void checkWithServerDaily();
    void serverChecked(const ServerCheckEnd& end, const std::string& server);
    void ApplicationSettingChange(Component& Sender);
    void ApplicationEndSession(Component& Sender);

    Ports& m_ports;
    CorrectionState m_state;
    LocaleSettings m_locale;
    QueuedProfileStore m_saves; // the settings file's store, written off the window thread
    Settings m_settings;
    PostingReports m_reports;
    std::optional<LastPosting> m_lastPosting;
    std::unique_ptr<ServerCheck> m_dailyCheck;
    std::optional<std::uint32_t> m_dailyCheckTick; // the tick count of the last try
    bool m_toldServerRate = false;
    bool m_measuredOnSlider = false; // the slider holds the rate the time checks measured
    std::unique_ptr<Host> m_host;
    std::unique_ptr<LateSaveReports> m_lateSaves;
};

} // namespace horavell
