#include "tests/support/FakeClock.h"

#include <algorithm>
#include <cmath>

namespace horavell::test {

namespace {
constexpr double msPerDay = 86'400'000.0;

std::int64_t toMs(const SystemTime& time) {
    return std::llround(systemTimeToDateTime(time) * msPerDay);
}

SystemTime fromMs(std::int64_t ms) {
    return dateTimeToSystemTime(static_cast<double>(ms) / msPerDay);
}
} // namespace

// A request's answer as the test gives it; the request outlives a setting the program drops, as
// a service may still act on it.
class FakeClock::Setting : public ClockSetting {
public:
    Setting(std::shared_ptr<Request> request, std::optional<Wake> wake)
        : m_request(std::move(request)), m_wake(wake) {}
    std::optional<ClockAnswer> answer() override { return m_request->answer; }
    std::optional<Wake> wake() const override { return m_request->answer ? std::nullopt : m_wake; }

private:
    std::shared_ptr<Request> m_request;
    std::optional<Wake> m_wake;
};

void FakeClock::setUtc(const SystemTime& utc) {
    utcMs = toMs(utc);
}

void FakeClock::advance(std::int64_t ms) {
    utcMs += ms;
    tickCount = static_cast<std::uint32_t>(tickCount + static_cast<std::uint64_t>(ms));
}

void FakeClock::settle(Request& request, bool set) {
    set = set && !refuseSet;
    if (set) {
        utcMs += request.moveMs;
    }
    request.answer =
        set ? ClockAnswer::moved(static_cast<double>(request.moveMs) - droppedMs, trouble)
            : ClockAnswer::failed(trouble, troubleDetail);
}

void FakeClock::answerHeld(bool set) {
    for (const auto& request : m_requests) {
        if (!request->answer) {
            settle(*request, set);
        }
    }
    m_requests.clear();
}

std::size_t FakeClock::heldCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_requests.begin(), m_requests.end(),
                      [](const auto& request) { return !request->answer; }));
}

ClockReading FakeClock::GetSystemTime() {
    return {fromMs(utcMs)};
}

std::unique_ptr<ClockSetting> FakeClock::SetSystemTime(const ClockReading& reading,
                                                       const SystemTime& utc) {
    setCalls.push_back(utc);
    if (onSet) {
        onSet();
    }
    auto request = std::make_shared<Request>(Request{toMs(utc) - toMs(reading.utc), {}});
    if (holdAnswers) {
        m_requests.push_back(request);
    } else {
        settle(*request, true);
    }
    return std::make_unique<Setting>(request, heldWake);
}

SystemTime FakeClock::GetLocalTime() {
    return fromMs(utcMs + localOffsetMs);
}

std::uint32_t FakeClock::GetTickCount() {
    return tickCount;
}

SystemTime makeTime(int year, int month, int day, int hour, int minute, int second,
                    int millisecond) {
    SystemTime time;
    time.wYear = static_cast<std::uint16_t>(year);
    time.wMonth = static_cast<std::uint16_t>(month);
    time.wDay = static_cast<std::uint16_t>(day);
    time.wHour = static_cast<std::uint16_t>(hour);
    time.wMinute = static_cast<std::uint16_t>(minute);
    time.wSecond = static_cast<std::uint16_t>(second);
    time.wMilliseconds = static_cast<std::uint16_t>(millisecond);
    return time;
}

} // namespace horavell::test
