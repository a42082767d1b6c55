#pragma once

#include "core/Correction.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace horavell::test {

// The main window as the settings operations see it, in its designed state: slider at 0 on
// -5000..5000, no check marks, hints off, the library's hint colour and pause. A placed rate moves
// the slider to its clamped position (counting the moves) and becomes SliderTweak exactly.
class FakeSettingsHost : public SettingsHost {
public:
    explicit FakeSettingsHost(CorrectionState& state) : m_state(state) {}

    std::int32_t position = 0;
    int sliderChanges = 0;
    bool autoClosedown = false;
    bool minimizeOnRun = false;
    bool displayHints = false;
    bool showHint = false;
    bool hintColorIsWindowBackground = false;
    std::int32_t hintPause = 500;
    LocaleSettings settings;

    void placeSliderRate(double tweak) override {
        const std::int32_t clamped = std::clamp(TweakToPosition(tweak, 5000), -5000, 5000);
        if (clamped != position) {
            position = clamped;
            ++sliderChanges;
        }
        m_state.SliderTweak = tweak;
    }
    bool autoClosedownChecked() override { return autoClosedown; }
    void setAutoClosedownChecked(bool checked) override { autoClosedown = checked; }
    bool minimizeOnRunChecked() override { return minimizeOnRun; }
    void setMinimizeOnRunChecked(bool checked) override { minimizeOnRun = checked; }
    bool displayHintsChecked() override { return displayHints; }
    void setDisplayHintsChecked(bool checked) override { displayHints = checked; }
    void setShowHint(bool show) override { showHint = show; }
    void setHintColorToWindowBackground() override { hintColorIsWindowBackground = true; }
    void setHintPause(std::int32_t ms) override { hintPause = ms; }
    LocaleSettings locale() override { return settings; }

private:
    CorrectionState& m_state;
};

} // namespace horavell::test
