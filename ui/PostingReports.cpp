#include "ui/PostingReports.h"

#include "toolkit/Application.h"

#include <optional>
#include <string>

namespace horavell {

namespace {

constexpr char NothingChanged[] =
    "Nothing was changed; Horavell tries again at its next posting, in 20 minutes.";

// The system's own words, as the last paragraph of a box; nothing when it gave none.
std::string systemWords(const std::string& detail) {
    return detail.empty() ? std::string() : "\n\nThe system said: " + detail;
}

// What the box says of a failure that has no mend of the program's own.
std::string causeSentence(ClockTrouble trouble) {
    switch (trouble) {
    case ClockTrouble::NoRight:
        return "This account lacks the right to change the system time, and no Horavell clock "
               "service is there to set the clock for it. The manual's \"Setting the clock on "
               "Windows\" says how to give the right.";
    case ClockTrouble::NoAnswer:
        return "The system's time service did not answer in time.";
    case ClockTrouble::NoService:
        return "The system's time service is not there, so no one can set the clock.";
    case ClockTrouble::NoBus:
        return "The system's message bus (D-Bus), through which Horavell reaches the time "
               "service, could not be reached.";
    case ClockTrouble::Rejected:
        return "The system rejected the time that Horavell asked for.";
    case ClockTrouble::None:
    case ClockTrouble::PasswordAsked:
    case ClockTrouble::AutomaticSync:
    case ClockTrouble::NotAuthorized:
        break;
    }
    return "The system did not set the clock.";
}

} // namespace

PostingReports::PostingReports(Application& app, ClockRemedyPort& remedies)
    : m_app(app), m_remedies(remedies) {}

void PostingReports::report(const ClockAnswer& answer) {
    if (answer.set && answer.trouble == ClockTrouble::None)
        return;
    const ClockTrouble cause = answer.trouble == ClockTrouble::PasswordAsked
                                   ? ClockTrouble::NotAuthorized
                                   : answer.trouble;
    if (m_boxOpen || m_shown.count(cause) != 0)
        return;
    m_shown.insert(cause);
    m_boxOpen = true;
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{m_boxOpen};

    switch (cause) {
    case ClockTrouble::AutomaticSync:
        return reportAutomaticSync(answer);
    case ClockTrouble::NotAuthorized:
        return reportAuthorisation(answer);
    default:
        break;
    }
    m_app.MessageBox(std::string(PostFailedMessage) + "\n\n" + causeSentence(cause) + " " +
                         NothingChanged + systemWords(answer.detail),
                     m_app.Title());
}

void PostingReports::reportAutomaticSync(const ClockAnswer& answer) {
    const std::string text =
        std::string(PostFailedMessage) +
        "\n\nAutomatic time synchronisation (NTP) is on, and while it is on the system's time "
        "service refuses every change of the clock. " +
        NothingChanged + systemWords(answer.detail);
    if (!m_remedies.offers(ClockRemedy::TurnOffAutomaticSync)) {
        m_app.MessageBox(text + "\n\nTurn automatic time synchronisation off for Horavell to "
                                "correct the clock.",
                         m_app.Title());
        return;
    }
    const bool turnOff = m_app.AskYesNo(
        text + "\n\nTurn automatic time synchronisation off now, so that Horavell corrects the "
               "clock? The system may ask for a password once.\n\nNo keeps it on: Horavell then "
               "changes nothing while it stays on, without saying so again, and corrects the "
               "clock again at the first posting after it is off.",
        m_app.Title());
    if (turnOff)
        applyRemedy(ClockRemedy::TurnOffAutomaticSync,
                    "Automatic time synchronisation is off now. Horavell corrects the clock from "
                    "its next posting on, in 20 minutes.",
                    "Automatic time synchronisation is still on: the system did not turn it off.");
}

void PostingReports::reportAuthorisation(const ClockAnswer& answer) {
    const std::string what =
        answer.set ? "Horavell corrected the clock, but the system asked for your password to do "
                     "so, and it will ask again at every posting, every 20 minutes."
                   : std::string(PostFailedMessage) +
                         "\n\nThe system did not let you set the clock. " + NothingChanged;
    const std::string group = m_remedies.clockGroup();
    if (group.empty()) {
        m_app.MessageBox(what + systemWords(answer.detail) +
                             "\n\nThe manual's \"Setting the clock without a password\" says how "
                             "an administrator lets you set it without one.",
                         m_app.Title());
        return;
    }
    std::string text = what + systemWords(answer.detail) + "\n\nMembers of the group \"" + group +
                       "\" may set the clock without a password while they work at this "
                       "machine. An administrator adds you with:\n\n    " +
                       m_remedies.joinGroupCommand();
    if (!m_remedies.offers(ClockRemedy::JoinClockGroup)) {
        m_app.MessageBox(text, m_app.Title());
        return;
    }
    text += "\n\nAdd yourself, and only yourself, to the group now? The system asks for an "
            "administrator's password once.";
    if (m_app.AskYesNo(text, m_app.Title()))
        applyRemedy(ClockRemedy::JoinClockGroup,
                    "You are a member of the group now: from the next posting on, in 20 "
                    "minutes, Horavell sets the clock without asking for a password.",
                    "You were not added to the group.");
}

void PostingReports::applyRemedy(ClockRemedy remedy, const char* done, const char* notDone) {
    const std::unique_ptr<RemedyRequest> request = m_remedies.apply(remedy);
    std::optional<RemedyAnswer> answer;
    if (!m_app.waitUntil([&] { return (answer = request->answer()).has_value(); },
                         [&] { return request->wake(); }))
        return;
    if (answer->done)
        m_app.MessageBox(done, m_app.Title());
    else
        m_app.MessageBox(std::string(notDone) + " " + NothingChanged + systemWords(answer->detail),
                         m_app.Title());
}

} // namespace horavell
