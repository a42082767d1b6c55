#include "core/CorrectionTick.h"

#include "core/CheckedFloat.h"
#include "core/Errors.h"
#include "core/LocalNow.h"
#include "core/TimeText.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace horavell {

namespace {
// The tick counter wraps every 49.7 days; unsigned subtraction gives the time between two counts
// across the wrap. Both operands are unsigned int on every platform built, so nothing promotes.
static_assert(std::is_same_v<std::uint32_t, unsigned int>);
std::uint32_t ticksBetween(std::uint32_t earlier, std::uint32_t later) {
    return later - earlier;
}

// The intervals the first tick's posting makes up for. Without an earlier posting ("Last
// date/time" reads 0) there is nothing to catch up on, and the count since 1899 would be
// millions of intervals: the posting then applies a single interval's rate.
double catchUpIntervals(const CorrectionState& state, ClockPort& clock) {
    if (state.LastPostTime == 0.0) {
        return 1.0;
    }
    return CatchUpCount(LocalNow(clock), state.LastPostTime);
}

// Steps the reading by `correctionMs`, the time of day rounded half to even to the millisecond
// and carried into the date. A result outside the calendar's range raises EInvalidOp before
// anything is set.
SystemTime correctedReading(const SystemTime& reading, double correctionMs) {
    return dateTimeToSystemTime(addDays(systemTimeToDateTime(reading), MsToDays(correctionMs)));
}

// The whole milliseconds by which `corrected` lies ahead of `reading`. Both are whole
// milliseconds, so the difference of their serials is within a microsecond of a whole number.
double msBetween(const SystemTime& reading, const SystemTime& corrected) {
    const double days = systemTimeToDateTime(corrected) - systemTimeToDateTime(reading);
    return roundHalfEven(days * static_cast<double>(msPerDay));
}

// The system's answer to the setting of `corrected`, made from `reading`. A move of no whole
// millisecond is not asked for: it counts as made, as if the clock had been set to the time it
// shows. An answer that has not come at once is waited for, the ticks meanwhile only showing
// the clock; empty when the program ends first.
std::optional<ClockAnswer> settingAnswer(CorrectionState& state, ClockPort& clock, TickHost& host,
                                         const ClockReading& reading, const SystemTime& corrected) {
    if (msBetween(reading.utc, corrected) == 0.0) {
        return ClockAnswer::moved(0.0);
    }
    const std::unique_ptr<ClockSetting> setting = clock.SetSystemTime(reading, corrected);
    std::optional<ClockAnswer> answer = setting->answer();
    if (answer) {
        return answer;
    }
    state.PostingPending = true;
    struct Answered {
        bool& pending;
        ~Answered() { pending = false; }
    } answered{state.PostingPending};
    if (!host.waitForAnswer([&] { return (answer = setting->answer()).has_value(); })) {
        // The program ends with the setting unanswered. The system acts on a request it has
        // received even once the program has gone (a password prompt answered later still
        // moves the clock), and a request sent cannot be taken back: the posting is recorded as
        // made, so that the next start never catches its interval up a second time. Should the
        // system refuse it after all, that one posting goes uncorrected. Nothing may be shown
        // while the program ends, so a record that fails is dropped.
        try {
            host.recordPostTime();
        } catch (const Error&) {
        }
        return std::nullopt;
    }
    return answer;
}

void showCaption(const CorrectionState& state, ClockPort& clock, TickHost& host) {
    host.setCaption("Horavell - " +
                    LongTimeText(dateTimeToSystemTime(LocalNow(clock)), host.locale()) +
                    state.CaptionSuffix);
}
} // namespace

void runCorrectionTick(CorrectionState& state, ClockPort& clock, TickHost& host) {
    if (state.PostingPending) {
        showCaption(state, clock, host);
        return;
    }
    // The message box of a failed posting runs further ticks before it returns, and the first of
    // them clears FirstTick. What this tick does after its posting follows what it was when it
    // started, so that the first tick's own posting never counts as a regular one.
    const bool firstTick = state.FirstTick;
    const double intervals = firstTick ? catchUpIntervals(state, clock) : 1.0;

    showCaption(state, clock, host);

    std::exception_ptr recordFailure;
    if (ticksBetween(state.LastPostTick, clock.GetTickCount()) >
        static_cast<std::uint32_t>(TweakIntervalMs())) {
        // The interval restarts now, whether or not the posting succeeds, so that ticks nested
        // in its message box do not post again.
        state.LastPostTick = clock.GetTickCount();
        const ClockReading reading = clock.GetSystemTime();
        const double correctionMs = checkedAdd(
            firstTick ? checkedMultiply(state.AppliedTweak, intervals) : state.AppliedTweak,
            state.CarriedMs);
        const SystemTime corrected = correctedReading(reading.utc, correctionMs);
        const std::optional<ClockAnswer> answer =
            settingAnswer(state, clock, host, reading, corrected);
        if (!answer) {
            return;
        }
        if (answer->set) {
            state.CarriedMs = correctionMs - answer->movedMs;
            if (!state.TimeChecks.checks.empty())
                state.TimeChecks.postedMs += answer->movedMs;
            // The clock has been set whatever the settings file does, so a failed record does
            // not undo what belongs to the posting: Auto Closedown and Minimize on Run still
            // follow, and the error is raised once they have.
            try {
                host.recordPostTime();
            } catch (const Error&) {
                recordFailure = std::current_exception();
            }
        }
        host.postingAnswered(*answer);
        if (!firstTick && host.autoClosedownChecked()) {
            host.closeMainForm();
        }
    }

    // A tick nested in the first tick's message box may have ended the first tick already; the
    // window then went to the notification area once, and does not go again.
    if (firstTick && state.FirstTick) {
        state.FirstTick = false;
        if (host.minimizeOnRunChecked()) {
            host.minimizeApplication();
        }
    }

    if (recordFailure) {
        std::rethrow_exception(recordFailure);
    }
}

} // namespace horavell
