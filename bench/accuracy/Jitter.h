#pragma once

#include <cstdint>
#include <random>

namespace horavell::bench {

// Deterministic delays: the same seed gives the same run on every machine and standard library
// (the engine's sequence is fixed by the standard; the distributions are not, so none is used).
class Jitter {
public:
    explicit Jitter(std::uint64_t seed) : m_engine(seed) {}

    // A value in [low, high], each equally likely.
    std::int64_t between(std::int64_t low, std::int64_t high) {
        const auto span = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<std::int64_t>(m_engine() % span);
    }

private:
    std::mt19937_64 m_engine;
};

} // namespace horavell::bench
