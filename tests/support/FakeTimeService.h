#pragma once

#include "platform/linux/TimeService.h"

#include <cstdint>
#include <vector>

namespace horavell::test {

// A time service that moves no clock: it records each request and answers at once, as told.
class FakeTimeService : public TimeService {
public:
    bool refuse = false;             // every request fails
    std::vector<std::int64_t> moves; // every request's microseconds, refused ones included

    std::unique_ptr<ClockSetting> setTimeRelative(std::int64_t microseconds) override {
        moves.push_back(microseconds);
        return std::make_unique<AnsweredSetting>(
            refuse ? ClockAnswer::failed(ClockTrouble::None)
                   : ClockAnswer::moved(static_cast<double>(microseconds) / 1000));
    }
};

} // namespace horavell::test
