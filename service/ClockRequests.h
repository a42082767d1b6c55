#pragma once

#include "core/ClockMoveBudget.h"
#include "core/ClockServiceMessages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace horavell {

// What moves the clock for the service: the system's clock in HoravellClock.exe, a recorder in
// its end-to-end build.
class ClockMover {
public:
    virtual ~ClockMover() = default;

    using Result = ClockMoveResult;
    // Moves the clock by `ms` milliseconds from where it stands now.
    virtual Result move(std::int64_t ms) = 0;
};

// What the service writes to the system's event log: each refusal and each failure, nothing
// else.
struct ServiceEvent {
    enum class Level { Warning, Error };
    Level level = Level::Warning;
    std::string text;
};

struct HandledRequest {
    std::string answer;                // the answer's text
    std::optional<ServiceEvent> event; // what to log, if anything
};

// The service's one kind of request, from the text a client sent to the answer: strict parsing,
// the limit per request and the budget over time, then the move. `nowMs` is the system's tick
// count; `client` names the asking process in the event log's text.
class ClockRequests {
public:
    ClockRequests(ClockMover& mover, std::uint64_t nowMs) : m_mover(mover), m_budget(nowMs) {}

    HandledRequest handle(std::string_view request, std::uint64_t nowMs, const std::string& client);

private:
    ClockMover& m_mover;
    ClockMoveBudget m_budget;
};

} // namespace horavell
