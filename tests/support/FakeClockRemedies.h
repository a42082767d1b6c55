#pragma once

#include "ports/ClockRemedyPort.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace horavell::test {

// The system's remedies as a test wants them: which it offers, the group and its command, and
// each remedy's answer, given at once or held until answerHeld().
class FakeClockRemedies : public ClockRemedyPort {
public:
    bool offerTurnOff = true;
    bool offerJoin = true;
    std::string group = "horavell";
    std::string command = "sudo adduser alice horavell";
    RemedyAnswer result{true, {}};
    bool holdAnswers = false;
    std::vector<ClockRemedy> applied; // every remedy asked for, in order

    bool offers(ClockRemedy remedy) override {
        return remedy == ClockRemedy::TurnOffAutomaticSync ? offerTurnOff : offerJoin;
    }
    std::unique_ptr<RemedyRequest> apply(ClockRemedy remedy) override {
        applied.push_back(remedy);
        auto request = std::make_unique<Request>(*this);
        if (!holdAnswers)
            request->m_answer = result;
        return request;
    }
    std::string clockGroup() override { return group; }
    std::string joinGroupCommand() override { return command; }

    // Gives the held remedies their answer, `result`.
    void answerHeld() { m_released = true; }

private:
    class Request : public RemedyRequest {
    public:
        explicit Request(FakeClockRemedies& remedies) : m_remedies(remedies) {}
        std::optional<RemedyAnswer> answer() override {
            if (!m_answer && m_remedies.m_released)
                m_answer = m_remedies.result;
            return m_answer;
        }
        FakeClockRemedies& m_remedies;
        std::optional<RemedyAnswer> m_answer;
    };
    bool m_released = false;
};

} // namespace horavell::test
