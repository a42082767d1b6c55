#include "core/ClockMoveBudget.h"

#include <algorithm>

namespace horavell {

namespace {

constexpr std::int64_t unitsPerMs = postingIntervalMs / largestRateMs; // 24
static_assert(unitsPerMs * largestRateMs == postingIntervalMs);
constexpr std::int64_t capacity = largestMoveMs * unitsPerMs;

std::int64_t magnitude(std::int64_t moveMs) {
    // The size of the most negative move is beyond every limit anyway.
    return moveMs < 0 ? (moveMs < -largestMoveMs ? largestMoveMs + 1 : -moveMs) : moveMs;
}

} // namespace

ClockMoveBudget::ClockMoveBudget(std::uint64_t nowMs) : m_available(capacity), m_filledAt(nowMs) {}

void ClockMoveBudget::fill(std::uint64_t nowMs) {
    if (nowMs <= m_filledAt)
        return;
    const std::uint64_t passed = nowMs - m_filledAt;
    m_filledAt = nowMs;
    const auto room = static_cast<std::uint64_t>(capacity - m_available);
    m_available += static_cast<std::int64_t>(std::min(passed, room));
}

ClockMoveBudget::Verdict ClockMoveBudget::ask(std::int64_t moveMs, std::uint64_t nowMs) {
    const std::int64_t size = magnitude(moveMs);
    if (size > largestMoveMs)
        return Verdict::TooLarge;
    fill(nowMs);
    if (size * unitsPerMs > m_available)
        return Verdict::OverBudget;
    m_available -= size * unitsPerMs;
    return Verdict::Granted;
}

void ClockMoveBudget::giveBack(std::int64_t moveMs) {
    m_available =
        std::min(capacity, m_available + std::min(magnitude(moveMs), largestMoveMs) * unitsPerMs);
}

std::int64_t ClockMoveBudget::availableMs(std::uint64_t nowMs) {
    fill(nowMs);
    return m_available / unitsPerMs;
}

} // namespace horavell
