#pragma once

#include "platform/linux/TimeService.h"

#include <cstdint>
#include <vector>

namespace horavell::test {

// A time service that moves no clock: it records each request and answers as told.
class FakeTimeService : public TimeService {
public:
    bool refuse = false;             // every request fails
    std::vector<std::int64_t> moves; // every request's microseconds, refused ones included

    bool setTimeRelative(std::int64_t microseconds) override {
        moves.push_back(microseconds);
        return !refuse;
    }
};

} // namespace horavell::test
