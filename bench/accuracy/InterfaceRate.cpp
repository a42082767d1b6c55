#include "bench/accuracy/InterfaceRate.h"

#include "app/Horavell.h"
#include "settings/ValueText.h"
#include "tests/support/FakePorts.h"
#include "tests/support/ProgramBackend.h"

#include <stdexcept>

namespace horavell::bench {

std::string describe(const CalibrationEntry& entry) {
    return std::string(entry.loses ? "loses " : "gains ") + std::to_string(entry.drift) +
           (entry.seconds ? " second(s) every " : " minute(s) every ") +
           std::to_string(entry.period) + (entry.days ? " day(s)" : " week(s)");
}

namespace {

// Runs the program from its entry, lets `userSteps` queue what the user does in the main window,
// then closes it and gives the rate in force as its settings file holds it.
template <class Steps>
double rateInForceAfter(const std::string& what, Steps userSteps) {
    test::FakePorts fakes;
    fakes.clock.setUtc(test::makeTime(2026, 3, 5, 9, 0, 0));
    test::ProgramBackend backend;
    std::string failure;
    backend.onFailure = [&failure](const std::string& message) { failure = message; };
    backend.onClockAdvance = [&fakes](std::uint32_t ms) { fakes.clock.advance(ms); };
    userSteps(backend);
    backend.click("OKBitBtn");
    backend.call([&backend] { backend.mainForm->Close(); });
    runHoravell(backend, fakes.ports);

    if (!failure.empty() || !backend.messageBoxTexts().empty())
        throw std::runtime_error(what + " failed: " + failure);
    const auto stored = fakes.store.get("C:\\Tools\\Horavell.ini", "DateTime", "Tweak millisecs");
    if (!stored)
        throw std::runtime_error("the program saved no rate");
    return parseReal(*stored, fakes.locale.settings.decimalSeparator);
}

} // namespace

double interfaceRate(const CalibrationEntry& entry) {
    return rateInForceAfter(
        "the calibration " + describe(entry), [&entry](HeadlessBackend& backend) {
            // The dialog opens with the focus in the drift field, its text selected.
            backend.click("CalibrateBitBtn");
            backend.typeText(std::to_string(entry.drift));
            backend.pressKey(Key::Tab);
            backend.typeText(std::to_string(entry.period));
            backend.click(entry.loses ? "LosesRadioButton" : "GainsRadioButton");
            backend.click(entry.seconds ? "SecondsRadioButton" : "MinutesRadioButton");
            backend.click(entry.days ? "DaysRadioButton" : "WeeksRadioButton");
            backend.click("OKBitBtn");
        });
}

double sliderRate(int position) {
    return rateInForceAfter(
        "the slider at " + std::to_string(position),
        [position](HeadlessBackend& backend) { backend.dragThumb("MainScrollBar", {position}); });
}

} // namespace horavell::bench
