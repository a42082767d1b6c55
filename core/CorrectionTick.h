#pragma once

#include "core/Correction.h"
#include "ports/ClockPort.h"
#include "ports/LocalePort.h"

#include <functional>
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
    // as its other waits do (timer ticks, the tray icon, the windows) until `answered` returns
    // true, asking it after every event and every few milliseconds. False when the program ends
    // first (Exit, the end of the session).
    virtual bool waitForAnswer(const std::function<bool()>& answered) = 0;
};

// One tick of the main window's timer: shows the caption clock and, when more than one posting
// interval of tick count has passed since the last posting, posts the rate in force (on the
// run's first tick, the catch-up since the last recorded posting; a single interval's rate when
// no posting was ever recorded) to the system clock.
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
