#include "core/ClockServiceMessages.h"

#include "tests/support/NamedCases.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace horavell {
namespace {

using test::operator<<;
using Kind = ClockServiceAnswer::Kind;

struct RequestCase {
    const char* name;
    std::string text;
    std::optional<std::int64_t> move;
};

const RequestCase requestCases[] = {
    {"Forwards", "move 7200\n", 7200},
    {"Backwards", "move -50\n", -50},
    {"Nothing", "move 0\n", 0},
    {"FifteenDigits", "move 999999999999999\n", 999'999'999'999'999},
    {"SixteenDigits", "move 1000000000000000\n", std::nullopt},
    {"NoLineEnd", "move 5", std::nullopt},
    {"CarriageReturn", "move 5\r\n", std::nullopt},
    {"TwoLineEnds", "move 5\n\n", std::nullopt},
    {"Plus", "move +5\n", std::nullopt},
    {"MinusZero", "move -0\n", std::nullopt},
    {"LeadingZero", "move 05\n", std::nullopt},
    {"Blank", "move  5\n", std::nullopt},
    {"TrailingBlank", "move 5 \n", std::nullopt},
    {"Fraction", "move 5.5\n", std::nullopt},
    {"Capitals", "MOVE 5\n", std::nullopt},
    {"NoNumber", "move \n", std::nullopt},
    {"Nul", std::string("move 5\0\n", 8), std::nullopt},
    {"AbsoluteTime", "set 2030-01-01 00:00:00\n", std::nullopt},
    {"Empty", "", std::nullopt},
};

class MoveRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(MoveRequest, IsReadStrictly) {
    EXPECT_EQ(parseMoveRequest(GetParam().text), GetParam().move);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveRequest, testing::ValuesIn(requestCases), test::caseName);

TEST(ClockServiceMessages, RequestsAndAnswersReadBackAsWritten) {
    for (const std::int64_t ms : {0LL, 1LL, -1LL, 604'800'000LL, -604'800'000LL})
        EXPECT_EQ(parseMoveRequest(moveRequestText(ms)), ms);
    for (const ClockServiceAnswer& answer :
         {ClockServiceAnswer{Kind::Moved, 72'000'004, 0},
          ClockServiceAnswer{Kind::Moved, -6'048'000'000'000, 0},
          ClockServiceAnswer{Kind::Malformed, 0, 0}, ClockServiceAnswer{Kind::TooLarge, 0, 0},
          ClockServiceAnswer{Kind::OverBudget, 0, 0},
          ClockServiceAnswer{Kind::Failed, 0, 0xFFFFFFFF}}) {
        const std::string text = answerText(answer);
        const auto read = parseAnswer(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->kind, answer.kind) << text;
        EXPECT_EQ(read->movedUnits, answer.movedUnits) << text;
        EXPECT_EQ(read->error, answer.error) << text;
        EXPECT_LE(text.size(), clockServiceMessageLimit);
    }
}

TEST(ClockServiceMessages, AnythingElseIsNoAnswer) {
    for (const char* text :
         {"moved\n", "moved 5", "moved +5\n", "moved 5 \n", "refused\n", "refused too-large",
          "refused other\n", "failed -1\n", "failed 4294967296\n", "OK\n", ""})
        EXPECT_FALSE(parseAnswer(text)) << text;
}

TEST(ClockServiceMessages, EachAnswerTellsTheProgramWhatBecameOfTheMove) {
    const ClockAnswer moved = clockAnswerFrom(ClockServiceAnswer{Kind::Moved, 72'000'004, 0});
    EXPECT_TRUE(moved.set);
    EXPECT_DOUBLE_EQ(moved.movedMs, 7200.0004);
    EXPECT_EQ(moved.trouble, ClockTrouble::None);
    struct Case {
        std::optional<ClockServiceAnswer> answer;
        ClockTrouble trouble;
        const char* detail;
    };
    for (const Case& c : {
             Case{ClockServiceAnswer{Kind::TooLarge, 0, 0}, ClockTrouble::Rejected,
                  "the Horavell clock service moves the clock by at most 604800000 ms at once"},
             Case{ClockServiceAnswer{Kind::OverBudget, 0, 0}, ClockTrouble::Rejected,
                  "the Horavell clock service has moved the clock as far as it may for now; its "
                  "allowance grows by 50000 ms every 20 minutes"},
             Case{ClockServiceAnswer{Kind::Malformed, 0, 0}, ClockTrouble::Rejected,
                  "the Horavell clock service did not understand the request"},
             Case{ClockServiceAnswer{Kind::Failed, 0, 1314}, ClockTrouble::None,
                  "the Horavell clock service could not set the clock (error 1314)"},
             Case{std::nullopt, ClockTrouble::None,
                  "the Horavell clock service gave an answer Horavell does not understand"},
         }) {
        const ClockAnswer answer = clockAnswerFrom(c.answer);
        EXPECT_FALSE(answer.set) << c.detail;
        EXPECT_EQ(answer.movedMs, 0.0) << c.detail;
        EXPECT_EQ(answer.trouble, c.trouble) << c.detail;
        EXPECT_EQ(answer.detail, c.detail);
    }
}

} // namespace
} // namespace horavell
