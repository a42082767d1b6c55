#pragma once

#include "core/CorrectionTick.h"
#include "core/Errors.h"
#include "core/LocalNow.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace horavell::test {

// The main window as the correction tick sees it, recording what the tick asked of it.
class FakeTickHost : public TickHost {
public:
    explicit FakeTickHost(ClockPort& clock) : m_clock(clock) {}

    LocaleSettings localeSettings;
    bool autoClosedown = false;
    bool minimizeOnRun = false;
    bool failRecord = false; // recordPostTime raises the settings file's write error
    // Runs inside postingAnswered for a failed posting, before it returns: a modal box's nested
    // ticks.
    std::function<void()> whileMessageShown;
    // Runs again and again while a posting waits for the clock's answer: the wait's events.
    // Returns false when the program ends meanwhile. Unset, a wait that is not answered at once
    // fails the test.
    std::function<bool()> whileWaiting;

    bool moveAnswer = true; // what askToMove answers

    std::vector<std::string> captions;
    std::vector<std::string> questions;      // askToMove's texts
    std::vector<std::string> skipped;        // tellMoveSkipped's
    std::vector<ClockAnswer> answers;        // every postingAnswered, in order
    std::vector<DateTime> recordedPostTimes; // LocalNow at each record
    // "wait", "question", "skipped", "record", "answered" (moved) or "failed", "minimize",
    // "close", in order
    std::vector<std::string> events;

    void setCaption(const std::string& caption) override { captions.push_back(caption); }
    void postingAnswered(const ClockAnswer& answer) override {
        answers.push_back(answer);
        events.push_back(answer.set ? "answered" : "failed");
        if (!answer.set && whileMessageShown) {
            whileMessageShown();
        }
    }
    bool askToMove(const std::string& text) override {
        questions.push_back(text);
        events.push_back("question");
        if (whileMessageShown) {
            whileMessageShown();
        }
        return moveAnswer;
    }
    void tellMoveSkipped(const std::string& text) override {
        skipped.push_back(text);
        events.push_back("skipped");
    }
    bool autoClosedownChecked() override { return autoClosedown; }
    bool minimizeOnRunChecked() override { return minimizeOnRun; }
    void minimizeApplication() override { events.push_back("minimize"); }
    void closeMainForm() override { events.push_back("close"); }
    void recordPostTime() override {
        if (failRecord) {
            throw EIniFileException("Unable to write to C:\\Tools\\Horavell.ini");
        }
        events.push_back("record");
        recordedPostTimes.push_back(LocalNow(m_clock));
    }
    LocaleSettings locale() override { return localeSettings; }
    std::optional<ClockAnswer> waitForAnswer(ClockSetting& setting) override {
        events.push_back("wait");
        std::optional<ClockAnswer> answer;
        while (!(answer = setting.answer())) {
            if (!whileWaiting) {
                throw std::logic_error("the tick waits for an answer that nothing gives");
            }
            if (!whileWaiting()) {
                return std::nullopt;
            }
        }
        return answer;
    }

private:
    ClockPort& m_clock;
};

} // namespace horavell::test
