/*
 * Turns the text of one request into an answer and, for a refusal or a failed move, an event to
 * log. The outcome is decided first: parsing, then the budget, then the mover, so that nothing
 * reaches the clock without a grant. Only afterwards are the events thinned out. The budget and
 * the hour's event count last from one request to the next and no lock guards them, so calls must
 * come one at a time.
 */
#include "service/ClockRequests.h"

namespace horavell {

namespace {

using Kind = ClockServiceAnswer::Kind;

HandledRequest refused(Kind kind, const std::string& why) {
    return {answerText({kind, 0, 0}), ServiceEvent{ServiceEvent::Level::Warning, why}};
}

} // namespace

HandledRequest ClockRequests::handle(std::string_view request, std::uint64_t nowMs,
                                     const std::string& client) {
    HandledRequest handled = decide(request, nowMs, client);
    if (!handled.event)
        return handled;
    constexpr std::uint64_t hourMs = 3'600'000;
    // The hour runs from the first event, not from the turn of a clock hour: one logged at tick
    // 10'000 opens a window that ends at 3'610'000. A count of 0 means that no window has begun.
    if (m_eventsThisHour == 0 || nowMs - m_hourStart >= hourMs) {
        m_hourStart = nowMs;
        m_eventsThisHour = 0;
    }
    ++m_eventsThisHour;
    // The 20th event carries the closing note, and from the 21st on only the event is dropped: the
    // client still gets its answer.
    if (m_eventsThisHour > eventsPerHour)
        handled.event.reset();
    else if (m_eventsThisHour == eventsPerHour)
        handled.event->text += " Further refusals and failures within the hour are not logged.";
    return handled;
}

HandledRequest ClockRequests::decide(std::string_view request, std::uint64_t nowMs,
                                     const std::string& client) {
    const std::optional<std::int64_t> ms = parseMoveRequest(request);
    if (!ms)
        return refused(Kind::Malformed, "Refused a malformed request of " +
                                            std::to_string(request.size()) + " bytes from " +
                                            client + ".");
    const std::string move = "a move of " + std::to_string(*ms) + " ms asked by " + client;
    switch (m_budget.ask(*ms, nowMs)) {
    case ClockMoveBudget::Verdict::TooLarge:
        return refused(Kind::TooLarge, "Refused " + move + ": larger than the " +
                                           std::to_string(largestMoveMs) +
                                           " ms one request may move the clock.");
    case ClockMoveBudget::Verdict::OverBudget:
        return refused(Kind::OverBudget,
                       "Refused " + move + ": the clock may be moved by " +
                           std::to_string(m_budget.availableMs(nowMs)) +
                           " ms now; the allowance grows by " + std::to_string(largestRateMs) +
                           " ms every " + std::to_string(postingIntervalMs / 60'000) + " minutes.");
    case ClockMoveBudget::Verdict::Granted:
        break;
    }
    // A granted move of 0 ms counts as made without calling the mover.
    if (*ms == 0)
        return {answerText({Kind::Moved, 0, 0}), std::nullopt};
    const ClockMover::Result result = m_mover.move(*ms);
    if (!result.moved) {
        // The clock did not move, so the failed request must not use up the allowance.
        m_budget.giveBack(*ms);
        return {answerText({Kind::Failed, 0, result.error}),
                ServiceEvent{ServiceEvent::Level::Error,
                             "Could not make " + move +
                                 ": the system refused to set the clock (error " +
                                 std::to_string(result.error) + ")."}};
    }
    return {answerText({Kind::Moved, result.movedUnits, 0}), std::nullopt};
}

} // namespace horavell
