#pragma once

#include "ports/WaitHandle.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace horavell {

// What the program may offer to mend a cause of ClockTrouble, where the system has it.
enum class ClockRemedy {
    // Turns automatic time synchronisation (NTP) off, so that the clock may be set.
    TurnOffAutomaticSync,
    // Adds this user, and no one else, to the group whose members set the clock without a
    // password in their own session at the machine.
    JoinClockGroup,
};

// What became of a remedy.
struct RemedyAnswer {
    bool done = false;
    // The system's own words when it was not done (cut to maxTroubleDetail bytes); may be empty.
    std::string detail;
};

// A remedy that has been asked for. The system may ask the user for a password first, so the
// answer comes later; answer() asks for news without waiting, and once given the answer stays.
class RemedyRequest {
public:
    virtual ~RemedyRequest() = default;
    virtual std::optional<RemedyAnswer> answer() = 0;
    // What to wait on before asking answer() again while it has not come (see ClockSetting).
    virtual std::optional<Wake> wake() const { return std::nullopt; }
};

// The remedies of the system the program runs on, and what the user needs to know to apply
// them by hand.
class ClockRemedyPort {
public:
    virtual ~ClockRemedyPort() = default;

    // Whether the system has the remedy at all.
    virtual bool offers(ClockRemedy remedy) = 0;
    // Asks the system to apply an offered remedy. Returns at once; never null.
    virtual std::unique_ptr<RemedyRequest> apply(ClockRemedy remedy) = 0;
    // The group whose members may set the clock without a password ("horavell"), and the one
    // command that an administrator runs to put this user in it; both empty where there is none.
    virtual std::string clockGroup() = 0;
    virtual std::string joinGroupCommand() = 0;
};

// A system without remedies (Windows: the clock right is given by the installer).
class NoClockRemedies final : public ClockRemedyPort {
public:
    bool offers(ClockRemedy) override { return false; }
    std::unique_ptr<RemedyRequest> apply(ClockRemedy) override;
    std::string clockGroup() override { return {}; }
    std::string joinGroupCommand() override { return {}; }
};

// A remedy answered when it was asked for.
class AnsweredRemedy final : public RemedyRequest {
public:
    explicit AnsweredRemedy(RemedyAnswer answer) : m_answer(std::move(answer)) {}
    std::optional<RemedyAnswer> answer() override { return m_answer; }

private:
    RemedyAnswer m_answer;
};

inline std::unique_ptr<RemedyRequest> NoClockRemedies::apply(ClockRemedy) {
    return std::make_unique<AnsweredRemedy>(RemedyAnswer{false, "not offered here"});
}

} // namespace horavell
