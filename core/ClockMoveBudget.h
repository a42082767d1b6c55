#pragma once

#include <cstdint>

namespace horavell {

// How far the clock may be moved for Horavell, and how fast. All figures are milliseconds of
// the clock's move (either direction counts by its size) or milliseconds of time passed.
//
// The largest rate the program means to post is the slider's full scale, 5000 ms every 20
// minutes (about 6 minutes a day, far beyond any clock crystal's drift). Its largest legitimate
// single move is the catch-up after the PC was off: that rate times the intervals of the time
// off. A month off (30 days, 2160 intervals) at the full rate is 10,800,000 ms, three hours; a
// catch-up after four weeks off at the full rate (2.8 hours) fits.
inline constexpr std::int64_t largestRateMs = 5000;
inline constexpr std::int64_t postingIntervalMs = 1'200'000;
inline constexpr std::int64_t catchUpIntervals = 30 * 72;
inline constexpr std::int64_t largestMoveMs = largestRateMs * catchUpIntervals;
static_assert(largestMoveMs == 10'800'000, "three hours");

// What the clock service grants over time: a budget that holds at most one largest move and fills
// again at the largest rate (5000 ms for every 20 minutes passed), starting full. The program's
// own postings, at any rate up to the largest, take no more than the budget gains between them,
// and one catch-up of up to a month at the largest rate fits after every start. Whoever else
// asks can move the clock by at most three hours at once and by 6 minutes a day after that.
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

    // Held in 1/240 ms, so that filling at 5000 ms per 1,200,000 ms of time is exact: one unit
    // per millisecond passed.
    std::int64_t m_available;
    std::uint64_t m_filledAt;
};

} // namespace horavell
