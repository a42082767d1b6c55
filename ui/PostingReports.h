#pragma once

#include "ports/ClockPort.h"
#include "ports/ClockRemedyPort.h"

#include <set>

namespace horavell {

class Application;

// What the main window tells the user about the answers to its postings. For each cause of
// trouble, once in a run, a box in the program's own words says what is wrong, that nothing was
// changed, when Horavell tries again and how to mend it; where the system has a remedy, the box
// offers it and applies it when the user says yes. A cause met while one of these boxes is open
// (the timer's ticks go on meanwhile, and so do the postings) shows nothing then, and may show
// its box at a later posting. A posting that moved the clock without trouble shows nothing.
class PostingReports {
public:
    PostingReports(Application& app, ClockRemedyPort& remedies);

    // Reports the answer to a posting; returns when the box, if any, is closed and the remedy the
    // user chose has been answered.
    void report(const ClockAnswer& answer);

    // The box's first line for a posting that failed, the program's own.
    static constexpr char PostFailedMessage[] =
        "Unable to post time - pls contact Wexmoor Software.";

private:
    void reportAutomaticSync(const ClockAnswer& answer);
    void reportAuthorisation(const ClockAnswer& answer);
    // Applies the remedy and says how it went; `done` is the sentence for success.
    void applyRemedy(ClockRemedy remedy, const char* done, const char* notDone);

    Application& m_app;
    ClockRemedyPort& m_remedies;
    // The causes whose box was shown; a password asked for counts as NotAuthorized, whose mend
    // is the same.
    std::set<ClockTrouble> m_shown;
    bool m_boxOpen = false;
};

} // namespace horavell
