#pragma once

#include "core/DateTime.h"
#include "ports/ClockPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace horavell::test {

// A clock that only the test moves. Time is held in whole milliseconds since 30 December 1899,
// so readings are exact; the local time is UTC plus a fixed offset. A setting moves the clock by
// the time asked for minus the reading it was made from, as the real ports do, so time that
// passes between the two is kept.
class FakeClock : public ClockPort {
public:
    std::int64_t utcMs = 0;         // the system clock, UTC
    std::int64_t localOffsetMs = 0; // local time minus UTC
    std::uint32_t tickCount = 0;    // the tick counter
    bool refuseSet = false;         // settings are answered as failed and change nothing
    bool holdAnswers = false;       // settings wait for answerHeld(), as a stalled service
    std::optional<Wake> heldWake;   // what a held setting names for its loop to wait on
    double droppedMs = 0.0;         // what the system's rounding drops from each move
    // What each answer reports: why a refused setting failed, or what a made one cost.
    ClockTrouble trouble = ClockTrouble::None;
    std::string troubleDetail;
    std::vector<SystemTime> setCalls; // every time asked for, in order
    std::function<void()> onSet;      // runs inside each SetSystemTime, before it returns

    // A clock at the given UTC date-time.
    void setUtc(const SystemTime& utc);
    // Moves both the clock and the tick counter on (the counter wraps modulo 2^32).
    void advance(std::int64_t ms);
    // Answers every held setting: moves the clock for each when `set` (unless refuseSet).
    void answerHeld(bool set = true);
    // Settings asked for and not answered yet.
    std::size_t heldCount() const;

    ClockReading GetSystemTime() override;
    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override;
    SystemTime GetLocalTime() override;
    std::uint32_t GetTickCount() override;

private:
    struct Request {
        std::int64_t moveMs;
        std::optional<ClockAnswer> answer;
    };
    class Setting;
    void settle(Request& request, bool set);

    std::vector<std::shared_ptr<Request>> m_requests;
};

// A calendar record from its fields, for tables of cases.
SystemTime makeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int millisecond = 0);

} // namespace horavell::test
