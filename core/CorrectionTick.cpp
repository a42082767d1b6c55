#include "core/CorrectionTick.h"

#include "core/CheckedFloat.h"
#include "core/CorrectionLimits.h"
#include "core/Errors.h"
#include "core/LocalNow.h"
#include "core/TimeText.h"

#include <cmath>
#include <cstdio>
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

// A gap this long between two ticks of the one-second timer is a sleep or a hibernation: the
// tick count ran on through it while the hardware clock kept the time.
constexpr std::uint32_t sleepGapMs = 60'000;
constexpr std::uint32_t timerPeriodMs = 1000;

// The rate for `ms` of tick count: rate x ms / 1,200,000.
double rateFor(double rate, double ms) {
    return checkedDivide(checkedMultiply(rate, ms), TweakIntervalMs());
}

// Time off while there are checks: they count it, and what the postings give it.
void addTimeOff(CorrectionState& state, double offMs, double postedForItMs) {
    TimeCheckLog& log = state.TimeChecks;
    if (log.checks.empty())
        return;
    log.offMs = checkedAdd(log.offMs, offMs);
    log.offPostedMs = checkedAdd(log.offPostedMs, postedForItMs);
}

// Once the checks measure the rate while off, all the time off since the first check is
// corrected at it, however it was corrected before (at the rate in force, or at an earlier
// measure): what that still owes, now counted as given. So the nights before the measurement
// are not lost, and each better measure mends the earlier ones.
double settledTimeOff(CorrectionState& state, double offTweak) {
    TimeCheckLog& log = state.TimeChecks;
    const double owed = checkedSubtract(rateFor(offTweak, log.offMs), log.offPostedMs);
    log.offPostedMs = checkedAdd(log.offPostedMs, owed);
    return owed;
}

// The start's reckoning of the time since the last posting of an earlier run. Returns whether
// the first tick posts whatever the tick count (the catch-up of a start shortly after boot).
//
// The time from the last posting to the boot counts as off: the system and the hardware clock
// were both set at that posting, and at the boot the system clock is set from the hardware
// clock, which drifted meanwhile at a rate of its own. Once time checks have measured that rate,
// the time off is caught up at it, and the time since the boot at the rate in force, however
// soon after the boot the program starts. Until then the rule is the earlier one: a start more
// than an interval after the boot catches the whole time up at the rate in force; an earlier one
// catches nothing up, since a hardware clock may as well keep time while the PC is off.
bool reckonStart(CorrectionState& state, ClockPort& clock) {
    const std::uint32_t uptime = clock.GetTickCount();
    state.LastSeenTick = uptime;
    state.LastSetTime = state.LastPostTime;
    const bool late = uptime > static_cast<std::uint32_t>(TweakIntervalMs());
    state.OwedMs = 0.0;
    state.CoveredTick = late ? uptime : 0;
    if (state.LastPostTime == 0.0) {
        // Without an earlier posting ("Last date/time" reads 0) there is nothing to catch up
        // on, and the count since 1899 would be millions of intervals: a late start's first
        // posting applies a single interval's rate.
        if (late)
            state.OwedMs = state.AppliedTweak;
        return false;
    }
    const DateTime now = LocalNow(clock);
    state.OwedFromStrangeDate =
        state.LastPostTime - now > TweakIntervalDays() || state.LastPostTime < FirstReleaseDate;
    const double offMs =
        checkedMultiply(checkedSubtract(checkedSubtract(now, MsToDays(uptime)), state.LastPostTime),
                        static_cast<double>(msPerDay));
    const bool bootedSince = offMs >= 0.0 && !state.OwedFromStrangeDate;
    const std::optional<double> offTweak = measuredOffTweak(state.TimeChecks.checks);
    if (bootedSince && offTweak) {
        addTimeOff(state, offMs, 0.0);
        state.OwedMs = settledTimeOff(state, *offTweak);
        state.CoveredTick = 0;
        return true;
    }
    if (bootedSince)
        addTimeOff(state, offMs, late ? rateFor(state.AppliedTweak, offMs) : 0.0);
    if (late)
        state.OwedMs = checkedMultiply(state.AppliedTweak, CatchUpCount(now, state.LastPostTime));
    return false;
}

// Every tick but the first: a gap since the last one is a sleep. The checks count it as time
// off; once they have measured the rate while off, the sleep is made up at that rate, and not at
// the rate in force.
void noteSleep(CorrectionState& state, ClockPort& clock) {
    const std::uint32_t now = clock.GetTickCount();
    const std::uint32_t gap = ticksBetween(state.LastSeenTick, now);
    state.LastSeenTick = now;
    if (gap < sleepGapMs)
        return;
    const std::uint32_t asleep = gap - timerPeriodMs;
    if (const std::optional<double> offTweak = measuredOffTweak(state.TimeChecks.checks)) {
        addTimeOff(state, asleep, 0.0);
        state.OwedMs = checkedAdd(state.OwedMs, settledTimeOff(state, *offTweak));
        state.CoveredTick += asleep;
    } else {
        addTimeOff(state, asleep, rateFor(state.AppliedTweak, asleep));
    }
}

std::string durationText(double ms) {
    const double magnitude = std::fabs(ms);
    char text[48];
    if (magnitude < 120'000.0)
        std::snprintf(text, sizeof text, "%.3f seconds", magnitude / 1000.0);
    else if (magnitude < 7'200'000.0)
        std::snprintf(text, sizeof text, "%.1f minutes", magnitude / 60'000.0);
    else if (magnitude < 172'800'000.0)
        std::snprintf(text, sizeof text, "%.1f hours", magnitude / 3'600'000.0);
    else
        std::snprintf(text, sizeof text, "%.1f days", magnitude / static_cast<double>(msPerDay));
    return text;
}

// What the user is told of a move that needs their word: how much, and why.
std::string largeMoveText(const CorrectionState& state, double correctionMs, TickHost& host) {
    const SystemTime last = dateTimeToSystemTime(state.LastSetTime);
    std::string why = "the time since its last posting, on " + isoDateText(last) + " at " +
                      LongTimeText(last, host.locale());
    if (state.OwedFromStrangeDate)
        why += state.LastPostTime < FirstReleaseDate ? ", a date before Horavell's first release"
                                                     : ", a date later than the clock's time now";
    return "Horavell would move the clock " + std::string(correctionMs < 0 ? "back" : "forward") +
           " by " + durationText(correctionMs) + " to make up for " + why + ".";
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
    answer = host.waitForAnswer(*setting);
    if (!answer) {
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

// Whether the posting of `correctionMs` goes ahead: a move beyond the limit, or a catch-up from a
// date that is no posting of this program's, goes ahead only with the user's word, and one beyond
// the largest move never does.
bool movesAsked(const CorrectionState& state, double correctionMs, TickHost& host) {
    const double magnitude = std::fabs(correctionMs);
    if (magnitude < 0.5 || (magnitude <= UnaskedMoveLimitMs && !state.OwedFromStrangeDate))
        return true;
    const std::string text = largeMoveText(state, correctionMs, host);
    if (magnitude > MaxMoveMs) {
        host.tellMoveSkipped(text + " That is more than the week it ever moves the clock in one "
                                    "posting, so it is skipped: the corrections count from now.");
        return false;
    }
    return host.askToMove(text + " Move the clock?\n\nNo skips it: the clock stays as it is, "
                                 "and the corrections count from now.");
}

void runCorrectionTick(CorrectionState& state, ClockPort& clock, TickHost& host) {
    if (state.PostingPending) {
        noteSleep(state, clock);
        showCaption(state, clock, host);
        return;
    }
    // The message box of a failed posting runs further ticks before it returns, and the first of
    // them clears FirstTick. What this tick does after its posting follows what it was when it
    // started, so that the first tick's own posting never counts as a regular one.
    const bool firstTick = state.FirstTick;
    // The start is reckoned once: a tick nested in the first tick's box finds FirstTick still
    // set, and must neither count the time off again nor post the catch-up a second time.
    bool postNow = false;
    if (firstTick && !state.StartReckoned) {
        state.StartReckoned = true;
        postNow = reckonStart(state, clock);
    } else {
        noteSleep(state, clock);
    }

    showCaption(state, clock, host);

    std::exception_ptr recordFailure;
    const std::uint32_t nowTick = clock.GetTickCount();
    if (postNow ||
        ticksBetween(state.LastPostTick, nowTick) > static_cast<std::uint32_t>(TweakIntervalMs())) {
        // The interval restarts now, whether or not the posting succeeds, so that ticks nested
        // in its message box do not post again. A failed posting leaves what it owed to the next.
        state.LastPostTick = nowTick;
        if (state.TimeChecks.offMs != 0.0)
            if (const std::optional<double> offTweak = measuredOffTweak(state.TimeChecks.checks))
                state.OwedMs = checkedAdd(state.OwedMs, settledTimeOff(state, *offTweak));
        const double correctionMs =
            checkedAdd(checkedAdd(state.OwedMs, rateFor(state.AppliedTweak,
                                                        ticksBetween(state.CoveredTick, nowTick))),
                       state.CarriedMs);
        // Empty when the posting was skipped.
        std::optional<ClockAnswer> answer;
        if (movesAsked(state, correctionMs, host)) {
            const ClockReading reading = clock.GetSystemTime();
            const SystemTime corrected = correctedReading(reading.utc, correctionMs);
            answer = settingAnswer(state, clock, host, reading, corrected);
            if (!answer) {
                return;
            }
        }
        if (answer && answer->set) {
            state.CarriedMs = correctionMs - answer->movedMs;
            if (!state.TimeChecks.checks.empty())
                state.TimeChecks.postedMs += answer->movedMs;
        }
        // Moved, or skipped: nothing is owed any more. A failed posting leaves it all owed.
        if (!answer || answer->set) {
            state.OwedMs = 0.0;
            state.OwedFromStrangeDate = false;
            state.CoveredTick = nowTick;
            // The clock has been set whatever the settings file does, so a failed record does
            // not undo what belongs to the posting: Auto Closedown and Minimize on Run still
            // follow, and the error is raised once they have.
            try {
                host.recordPostTime();
            } catch (const Error&) {
                recordFailure = std::current_exception();
            }
            state.LastSetTime = LocalNow(clock);
        }
        if (answer) {
            host.postingAnswered(*answer);
        }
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
