#include "core/ClockServiceMessages.h"

#include "core/ClockMoveBudget.h"

#include <array>
#include <utility>

namespace horavell {

namespace {

constexpr std::size_t maxDigits = 15;

// A decimal integer: optional "-", then digits without a leading zero (except "0" itself).
std::optional<std::int64_t> parseInteger(std::string_view text, bool allowNegative) {
    bool negative = false;
    if (allowNegative && !text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative && value == 0)
        return std::nullopt;
    return negative ? -value : value;
}

// The text between `prefix` and the one final "\n".
std::optional<std::string_view> field(std::string_view text, std::string_view prefix) {
    if (text.size() > clockServiceMessageLimit || !text.starts_with(prefix) ||
        !text.ends_with('\n'))
        return std::nullopt;
    return text.substr(prefix.size(), text.size() - prefix.size() - 1);
}

constexpr std::array<std::pair<ClockServiceAnswer::Kind, std::string_view>, 3> refusals{{
    {ClockServiceAnswer::Kind::Malformed, "refused malformed\n"},
    {ClockServiceAnswer::Kind::TooLarge, "refused too-large\n"},
    {ClockServiceAnswer::Kind::OverBudget, "refused over-budget\n"},
}};

} // namespace

std::string moveRequestText(std::int64_t ms) {
    return "move " + std::to_string(ms) + "\n";
}

std::optional<std::int64_t> parseMoveRequest(std::string_view text) {
    const auto value = field(text, "move ");
    return value ? parseInteger(*value, true) : std::nullopt;
}

std::string answerText(const ClockServiceAnswer& answer) {
    switch (answer.kind) {
    case ClockServiceAnswer::Kind::Moved:
        return "moved " + std::to_string(answer.movedUnits) + "\n";
    case ClockServiceAnswer::Kind::Failed:
        return "failed " + std::to_string(answer.error) + "\n";
    default:
        for (const auto& [kind, text] : refusals)
            if (kind == answer.kind)
                return std::string(text);
        return std::string(refusals.front().second);
    }
}

std::optional<ClockServiceAnswer> parseAnswer(std::string_view text) {
    for (const auto& [kind, refusal] : refusals)
        if (text == refusal)
            return ClockServiceAnswer{kind, 0, 0};
    if (const auto moved = field(text, "moved ")) {
        // A move of 100-ns units: the largest move's units have 13 digits.
        if (const auto units = parseInteger(*moved, true))
            return ClockServiceAnswer{ClockServiceAnswer::Kind::Moved, *units, 0};
        return std::nullopt;
    }
    if (const auto failed = field(text, "failed ")) {
        const auto code = parseInteger(*failed, false);
        if (code && *code <= 0xFFFFFFFFLL)
            return ClockServiceAnswer{ClockServiceAnswer::Kind::Failed, 0,
                                      static_cast<std::uint32_t>(*code)};
    }
    return std::nullopt;
}

ClockAnswer clockAnswerFrom(const std::optional<ClockServiceAnswer>& answer) {
    if (!answer)
        return ClockAnswer::failed(ClockTrouble::None,
                                   "the Horavell clock service gave an answer Horavell does not "
                                   "understand");
    switch (answer->kind) {
    case ClockServiceAnswer::Kind::Moved:
        return ClockAnswer::moved(static_cast<double>(answer->movedUnits) / 10'000.0);
    case ClockServiceAnswer::Kind::Malformed:
        return ClockAnswer::failed(ClockTrouble::Rejected,
                                   "the Horavell clock service did not understand the request");
    case ClockServiceAnswer::Kind::TooLarge:
        return ClockAnswer::failed(ClockTrouble::Rejected,
                                   "the Horavell clock service moves the clock by at most " +
                                       std::to_string(largestMoveMs) + " ms at once");
    case ClockServiceAnswer::Kind::OverBudget:
        return ClockAnswer::failed(
            ClockTrouble::Rejected,
            "the Horavell clock service has moved the clock as far as it may for now; its "
            "allowance grows by " +
                std::to_string(largestRateMs) + " ms every 20 minutes");
    case ClockServiceAnswer::Kind::Failed:
        break;
    }
    return ClockAnswer::failed(ClockTrouble::None,
                               "the Horavell clock service could not set the clock (error " +
                                   std::to_string(answer->error) + ")");
}

} // namespace horavell
