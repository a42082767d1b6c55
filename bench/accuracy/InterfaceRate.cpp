#include "bench/accuracy/InterfaceRate.h"

#include "app/Horavell.h"
#include "bench/accuracy/Jitter.h"
#include "core/TimeText.h"
#include "settings/ValueText.h"
#include "tests/support/FakePorts.h"
#include "tests/support/ProgramBackend.h"
#include "toolkit/Edit.h"
#include "ui/TimeChecksText.h"

#include <cmath>
#include <stdexcept>

namespace horavell::bench {

std::string describe(const CalibrationEntry& entry) {
    return std::string(entry.loses ? "loses " : "gains ") + std::to_string(entry.drift) +
           (entry.seconds ? " second(s) every " : " minute(s) every ") +
           std::to_string(entry.period) + (entry.days ? " day(s)" : " week(s)");
}

namespace {

// Runs the program from its entry, lets `userSteps` queue what the user does in the main window
// (and where the PC's clock stands meanwhile, and what a time server answers), then closes it and
// gives the rate in force as its settings file holds it.
template <class Steps>
double rateInForceAfter(const std::string& what, Steps userSteps) {
    test::FakePorts fakes;
    fakes.clock.setUtc(test::makeTime(2026, 3, 5, 9, 0, 0));
    test::ProgramBackend backend;
    std::string failure;
    backend.onFailure = [&failure](const std::string& message) { failure = message; };
    backend.onClockAdvance = [&fakes](std::uint32_t ms) { fakes.clock.advance(ms); };
    userSteps(backend, fakes);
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
        "the calibration " + describe(entry), [&entry](HeadlessBackend& backend, test::FakePorts&) {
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

double timeChecksRate(double drift, int checks, std::uint64_t seed) {
    Jitter reading(seed);
    return rateInForceAfter(
        "the time checks", [&](HeadlessBackend& backend, test::FakePorts& fakes) {
            test::FakeClock& clock = fakes.clock;
            backend.click("CalibrateBitBtn");
            backend.click("TimeChecksButton");
            // The PC's local time is UTC, and its clock right at the first check.
            const std::int64_t firstMs = clock.utcMs;
            for (int day = 0; day < checks; ++day) {
                // A day on, at a varying hour, on a whole second of the reference.
                const std::int64_t trueMs = firstMs + day * (msPerDay + 17 * 60'000);
                const std::int64_t aheadMs =
                    std::llround(drift * static_cast<double>(trueMs - firstMs)) +
                    reading.between(-500, 500);
                backend.call([&clock, trueMs, aheadMs] { clock.utcMs = trueMs + aheadMs; });
                backend.pressKey(Key::Tab, ssShift);
                backend.typeText(LongTimeText(recordOfCheckMs(trueMs), LocaleSettings{}));
                backend.pressKey(Key::Enter);
            }
            backend.click("UseButton");
        });
}

double serverChecksRate(double drift, int checks, std::uint64_t seed) {
    Jitter path(seed);
    return rateInForceAfter("the time server's checks", [&](HeadlessBackend& backend,
                                                            test::FakePorts& fakes) {
        test::FakeClock& clock = fakes.clock;
        backend.click("CalibrateBitBtn");
        backend.click("TimeChecksButton");
        backend.call([&backend] {
            static_cast<Edit&>(*backend.activeForm()->FindComponent("ServerEdit"))
                .setText("ntp.example.org");
        });
        const std::int64_t firstMs = clock.utcMs;
        for (int day = 0; day < checks; ++day) {
            const std::int64_t trueMs = firstMs + day * (msPerDay + 17 * 60'000);
            const std::int64_t aheadMs =
                std::llround(drift * static_cast<double>(trueMs - firstMs));
            // The answer's way back takes 0 to 40 ms of a 40 ms round trip: the server's time
            // is off by up to 20 ms either way, as its uncertainty says.
            const double backMs = static_cast<double>(path.between(0, 40));
            backend.call([&clock, trueMs, aheadMs] { clock.utcMs = trueMs + aheadMs; });
            backend.click("ServerButton");
            backend.call([&fakes, &clock, aheadMs, backMs] {
                test::FakeTimeServer::Exchange& exchange = fakes.timeServers.exchanges.back();
                const double sentUnixMs =
                    static_cast<double>(clock.utcMs - 25'569 * msPerDay) - 40.0;
                const double atServer = sentUnixMs + 40.0 - backMs - static_cast<double>(aheadMs);
                exchange.reply = TimeServerReply{
                    test::FakeTimeServer::serverDatagram(exchange.request, atServer, atServer),
                    sentUnixMs, sentUnixMs + 40.0};
            });
            backend.makeReady(test::FakeTimeServer::handleOf(static_cast<std::size_t>(day)));
        }
        backend.click("UseButton");
    });
}

double sliderRate(int position) {
    return rateInForceAfter("the slider at " + std::to_string(position),
                            [position](HeadlessBackend& backend, test::FakePorts&) {
                                backend.dragThumb("MainScrollBar", {position});
                            });
}

} // namespace horavell::bench
