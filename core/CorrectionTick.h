#pragma once

#include "core/Correction.h"
#include "ports/ClockPort.h"
#include "ports/LocalePort.h"

#include <optional>
#include <string>

namespace horavell {

// What the once-a-second correction tick needs of the main window and the application.
class TickHost {
public:
    virtual ~TickHost() = default;

    // The main window's caption.
    virtual void setCaption(const std::string& caption) = 0;
    // The system's answer to a posting: after the record when the clock was moved, in place of
    // it when not. The window tells the user what went wrong, or what the posting cost, in a
    // modal box of its own for each cause, and its tray icon shows the outcome. Timer ticks
    // keep arriving while a box is open, so further ticks may run before it returns.
    virtual void postingAnswered(const ClockAnswer& answer) = 0;
    // The program's question box (title "Horavell", Yes and No), before a posting that moves
    // the clock far or catches up from a strange date; true when the user answered Yes. Timer
    // ticks keep arriving while it is open.
    virtual bool askToMove(const std::string& text) = 0;
    // The program's message box (one OK button): a posting too large to make was skipped.
    virtual void tellMoveSkipped(const std::string& text) = 0;
    // The check marks of the tray menu's "Auto &Closedown" and "&Minimize on Run", read at the
    // moment the tick needs them.
    virtual bool autoClosedownChecked() = 0;
    virtual bool minimizeOnRunChecked() = 0;
    // Hides the application into the notification area.
    virtual void minimizeApplication() = 0;
    // Closes the main window: the settings are saved and the program ends.
    virtual void closeMainForm() = 0;
    // Records the local time of the posting just made in the settings file; may raise.
    virtual void recordPostTime() = 0;
    // The regional settings that the caption clock follows.
    virtual LocaleSettings locale() = 0;
    // Waits for the system's answer to a setting of the clock: dispatches the program's events
    // as its other waits do (timer ticks, the tray icon, the windows) and asks the setting for
    // its answer after every event and whenever what its wake() names wakes the loop. Empty when
    // the program ends first (Exit, the end of the session).
    virtual std::optional<ClockAnswer> waitForAnswer(ClockSetting& setting) = 0;
};

// One tick of the main window's timer: shows the caption clock and, when more than one posting
// interval of tick count has passed since the last posting, posts to the system clock the rate
// in force for the tick count since the last posting that moved it (rate x elapsed ms /
// 1,200,000), with what is owed besides: the first tick's catch-up since the last recorded
// posting (see the start's reckoning in the source: the time off at the rate while off once the
// time checks measure it, in which case the first tick posts however soon after the boot), and
// each sleep's at that rate. A failed posting leaves it all to the next. A posting that would
// move the clock by more than UnaskedMoveLimitMs, or catch up from a "Last date/time" that is no
// posting of the program's, goes ahead only when the user answers Yes to askToMove, one beyond
// MaxMoveMs never (tellMoveSkipped); a skipped posting is recorded as made, counting from now.
//
// Raises the arithmetic errors of the conversions, EInvalidOp for a correction that would take
// the clock outside the calendar's range (before anything is set), and whatever
// recordPostTime raises; the timer's dispatcher shows them. A failed record comes after the
// clock was set, so Auto Closedown and Minimize on Run still take their course first and the
// error is raised at the end of the tick.
//
// A posting whose move comes to no whole millisecond asks nothing of the clock and counts as
// made. Until the system has answered a setting, the tick waits through the host; the ticks of
// that wait only show the clock, and the steps after the setting (the record, the host's
// postingAnswered, Auto Closedown, Minimize on Run) follow the answer. When the program ends during
// the wait, the posting is recorded as made (the system may still act on it) and the tick ends
// there.
void runCorrectionTick(CorrectionState& state, ClockPort& clock, TickHost& host);

} // namespace horavell
