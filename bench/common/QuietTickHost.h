#pragma once

#include "core/CorrectionTick.h"
#include "core/LocalNow.h"
#include "settings/ValueText.h"

#include <optional>
#include <string>

namespace horavell::bench {

// The main window and the application as the tick meets them in a benchmark: both options
// unchecked, the caption dropped, a failed posting counted, and each posting's time kept as the
// settings file keeps it, as a real text, without a file.
class QuietTickHost : public TickHost {
public:
    explicit QuietTickHost(ClockPort& clock) : m_clock(clock) {}

    int failedPostings = 0;

    void setCaption(const std::string&) override {}
    void postingAnswered(const ClockAnswer& answer) override {
        if (!answer.set)
            ++failedPostings;
    }
    // No move of the benchmarks' is large enough to ask; one that did would be skipped.
    bool askToMove(const std::string&) override { return false; }
    void tellMoveSkipped(const std::string&) override {}
    bool autoClosedownChecked() override { return false; }
    bool minimizeOnRunChecked() override { return false; }
    void minimizeApplication() override {}
    void closeMainForm() override {}
    void recordPostTime() override { m_lastPostTime = formatReal(LocalNow(m_clock), '.'); }
    LocaleSettings locale() override { return {}; }
    // The simulated systems answer every setting at once.
    std::optional<ClockAnswer> waitForAnswer(ClockSetting& setting) override {
        return setting.answer();
    }

    // "Last date/time" as the next run's start-up would load it.
    DateTime lastPostTime() const { return parseReal(m_lastPostTime, '.'); }

private:
    ClockPort& m_clock;
    std::string m_lastPostTime = "0";
};

} // namespace horavell::bench
