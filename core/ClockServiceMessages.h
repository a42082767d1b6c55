#pragma once

#include "ports/ClockPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace horavell {

// The messages between Horavell and its clock service (Windows: one message each way over the
// service's named pipe). Plain ASCII lines, each ending in one "\n", parsed strictly: anything
// else is malformed.
//
//   request   "move <ms>\n"          move the clock by <ms> milliseconds from wherever it stands
//                                    when the service acts (positive: forwards); <ms> is an
//                                    integer of at most 15 digits, optionally after "-", with no
//                                    leading zero, no "+", no blank
//   answers   "moved <units>\n"      the clock was moved by <units> of 100 ns (the request's move
//                                    less what rounding to the system's whole milliseconds
//                                    dropped or added)
//             "refused malformed\n"  the request was not one of the above
//             "refused too-large\n"  larger than any single move the service makes
//             "refused over-budget\n" more than the service grants over time just now
//             "failed <code>\n"      the system did not set the clock (a Windows error code)

// What became of a move of the clock that the service (or the program itself) made.
struct ClockMoveResult {
    bool moved = false;
    std::int64_t movedUnits = 0; // the move made, in 100-ns units, positive forwards
    std::uint32_t error = 0;     // when not moved: the system's error code
};

// The longest message either way, in bytes; a longer one is malformed.
inline constexpr std::size_t clockServiceMessageLimit = 64;

struct ClockServiceAnswer {
    enum class Kind { Moved, Malformed, TooLarge, OverBudget, Failed };
    Kind kind = Kind::Malformed;
    std::int64_t movedUnits = 0; // Moved: the move made, in 100-ns units
    std::uint32_t error = 0;     // Failed: the system's error code
};

std::string moveRequestText(std::int64_t ms);
// The move that a request asks for; empty when the text is not a request.
std::optional<std::int64_t> parseMoveRequest(std::string_view text);

std::string answerText(const ClockServiceAnswer& answer);
// The answer a text carries; empty when the text is not an answer.
std::optional<ClockServiceAnswer> parseAnswer(std::string_view text);

// What the service's answer (empty: a text that is no answer) means to the program: the move
// made, or why the clock was not moved, in the service's words.
ClockAnswer clockAnswerFrom(const std::optional<ClockServiceAnswer>& answer);

} // namespace horavell
