#pragma once

#include "core/Correction.h"
#include "core/CorrectionLimits.h"

#include <cstdint>

namespace horavell {

// How far the clock service moves the clock for Horavell, and how fast. All figures are
// milliseconds of the clock's move (either direction counts by its size) or milliseconds of time
// passed. They are the program's own bounds on what it asks of the clock (core/CorrectionLimits.h):
// the largest rate it takes and the largest single move it asks for, a catch-up the user agreed
// to. The service grants no more.
inline constexpr std::int64_t largestRateMs = static_cast<std::int64_t>(MaxTweakMs);
inline constexpr std::int64_t postingIntervalMs = static_cast<std::int64_t>(TweakInterval * 60'000);
inline constexpr std::int64_t largestMoveMs = static_cast<std::int64_t>(MaxMoveMs);
static_assert(largestRateMs == MaxTweakMs && largestMoveMs == MaxMoveMs,
              "the bounds are whole milliseconds");

// What the clock service grants over time: a budget that holds one largest move and fills again at
// the largest rate (50,000 ms for every 20 minutes passed), starting full. The program's own
// postings, at any rate up to the largest, take no more than the budget gains between them, and
// one catch-up of up to a week fits after every start. Whoever else asks can move the clock by at
// most a week at once and by an hour a day after that.
class ClockMoveBudget {
public:
    enum class Verdict {
        Granted,    // taken from the budget
        TooLarge,   // larger than the largest move: never granted
        OverBudget, // not granted now: the budget has not filled far enough since earlier moves
    };

    // A full budget, as of `nowMs` on a count of milliseconds that setting the clock does not
    // move (the system's tick count).
    explicit ClockMoveBudget(std::uint64_t nowMs);

    // Whether a move of `moveMs` may be made at `nowMs` (not earlier than any earlier call's);
    // a granted move is taken from the budget.
    Verdict ask(std::int64_t moveMs, std::uint64_t nowMs);

    // Puts back a move granted by ask() that was not made (the system refused to set the clock).
    void giveBack(std::int64_t moveMs);

    // What the budget holds now, in ms of move, rounded down.
    std::int64_t availableMs(std::uint64_t nowMs);

private:
    void fill(std::uint64_t nowMs);

    // Held in 1/24 ms, so that filling at 50,000 ms per 1,200,000 ms of time is exact: one unit
    // per millisecond passed.
    std::int64_t m_available;
    std::uint64_t m_filledAt;
};

} // namespace horavell
