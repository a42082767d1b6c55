#pragma once

#include "ports/SystemTime.h"
#include "ports/WaitHandle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace horavell {

// One reading of the system clock: the time in UTC, truncated to the millisecond. A setting of
// the clock is made from a reading (ClockPort::SetSystemTime), so that the move it makes is the
// difference between the time asked for and this record, whatever else was read meanwhile.
struct ClockReading {
    SystemTime utc;
};

// Why a setting of the clock did not move it, or what moving it cost the user. A port names the
// cause it can tell; the program tells the user about each cause in its own words, once a run.
enum class ClockTrouble {
    None,          // moved, and nothing to tell; or not moved for a cause the port cannot tell
    PasswordAsked, // moved, but the system asked the user for a password, as it will every time
    AutomaticSync, // not moved: automatic time synchronisation (NTP) is on, and while it is, the
                   // system refuses every setting
    NotAuthorized, // not moved: the system does not let this user set the clock, or the user
                   // did not give the password it asked for
    NoRight,       // not moved: the account lacks the right to change the system time
    NoAnswer,      // not moved: the time service gave no answer in time
    NoService,     // not moved: there is no time service
    NoBus,         // not moved: the bus that leads to the time service could not be reached
    Rejected,      // not moved: the system rejected the time asked for
};

// The longest `detail` a port hands over, in bytes: a service's error text can be of any size.
inline constexpr std::size_t maxTroubleDetail = 300;

// `text` cut to at most maxTroubleDetail bytes, never inside a UTF-8 character.
inline std::string cutTroubleDetail(std::string text) {
    if (text.size() <= maxTroubleDetail)
        return text;
    std::size_t end = maxTroubleDetail;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// What became of a setting of the clock.
struct ClockAnswer {
    // The clock was moved. False when it was not; `trouble` then says why, where the port can
    // tell.
    bool set = false;
    // How far the setting moved the clock, in milliseconds, positive forwards: the move asked
    // for, less what the system's own rounding to the millisecond dropped (Windows: a fraction
    // of a millisecond either way; exactly the move asked for where the move is relative). 0
    // when the clock was not moved.
    double movedMs = 0.0;
    ClockTrouble trouble = ClockTrouble::None;
    // The system's own words for the trouble (an error's name and message), at most
    // maxTroubleDetail bytes; empty when it gave none.
    std::string detail;

    static ClockAnswer moved(double ms, ClockTrouble trouble = ClockTrouble::None) {
        return {true, ms, trouble, {}};
    }
    static ClockAnswer failed(ClockTrouble trouble, std::string detail = {}) {
        return {false, 0.0, trouble, cutTroubleDetail(std::move(detail))};
    }
};

// A setting of the clock that has been asked for. Windows answers at once; the Linux time
// service answers later (after a password prompt, for instance), or the request gives up after
// its timeout.
class ClockSetting {
public:
    virtual ~ClockSetting() = default;

    // The answer, once it has come; empty while the system has not answered. Asks the system
    // for news without waiting for it; once given, the answer stays the same. Dropping a setting
    // that has not been answered stops waiting for it: whether the clock moves then is not known.
    virtual std::optional<ClockAnswer> answer() = 0;
    // What to wait on before asking answer() again while it has not come; empty once it has (a
    // setting answered when it was made has nothing to wait on).
    virtual std::optional<Wake> wake() const { return std::nullopt; }
};

// A setting whose answer was known when it was made.
class AnsweredSetting final : public ClockSetting {
public:
    explicit AnsweredSetting(ClockAnswer answer) : m_answer(std::move(answer)) {}
    std::optional<ClockAnswer> answer() override { return m_answer; }

private:
    ClockAnswer m_answer;
};

// The system clock and the tick counter, as the correction tick sees them. The program never
// touches the clock in any other way; tests hand it a fake.
//
// The readings do not fail on Windows. A port whose system call can fail raises Error with the
// message that the error box shows ("Unable to read the system clock"); nothing is set then.
class ClockPort {
public:
    virtual ~ClockPort() = default;

    // The system clock now, in UTC, truncated to the millisecond.
    virtual ClockReading GetSystemTime() = 0;

    // Asks for the clock to be set to `utc` (UTC; wDayOfWeek is not looked at), a time worked
    // out from `reading`. The clock is moved by `utc` minus `reading.utc`, a whole number of
    // milliseconds (positive: forwards), from wherever it stands when the system acts: the time
    // that passed since the reading and the clock's digits below the millisecond are kept. A
    // record that is not a valid date and time is answered at once as not set. Never null.
    virtual std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                        const SystemTime& utc) = 0;

    // The local date and time now, in the system's time zone, truncated to the millisecond.
    virtual SystemTime GetLocalTime() = 0;

    // Milliseconds since the system started, counting time spent suspended; unaffected by
    // setting the clock; wraps from 4,294,967,295 to 0 (about every 49.7 days). Differences
    // between two counts are taken modulo 2^32.
    virtual std::uint32_t GetTickCount() = 0;
};

} // namespace horavell
