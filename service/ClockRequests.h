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
//
// At most eventsPerHour entries go to the event log in any hour from the first of them, the last
// saying that further ones are left out: any program of the desktop may send requests, and a
// flood of them must not push the log's other entries out.
class ClockRequests {
public:
    static constexpr int eventsPerHour = 20;

    ClockRequests(ClockMover& mover, std::uint64_t nowMs) : m_mover(mover), m_budget(nowMs) {}

    HandledRequest handle(std::string_view request, std::uint64_t nowMs, const std::string& client);

private:
    HandledRequest decide(std::string_view request, std::uint64_t nowMs, const std::string& client);

    ClockMover& m_mover;
    ClockMoveBudget m_budget;
    std::uint64_t m_hourStart = 0;
    int m_eventsThisHour = 0;
};

} // namespace horavell
