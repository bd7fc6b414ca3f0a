/*
 * Checks the verdict logic from its parts up to the whole road: the threshold arithmetic, the
 * verdict drawn from a set of score paths, the decision drawn from a set of gate answers, and then
 * transfer_verdict itself. For the last, FakeRoad replaces the routines with lambdas that give
 * preset answers and record what they were handed, so a test can check the verdict as well as
 * which routines ran and with what context. A list of several answers goes through the oracle,
 * which makes transfer_verdict meet several paths.
 */
#include "interest27/verdict.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "empty_memory.hpp"
#include "interest27/oracle/oracle.hpp"
#include "interest27/production.hpp"

namespace tessary::interest27 {
// Stands in tessary::interest27 and not in the test's namespace, so that gtest finds it by the
// argument's type and prints class and reason when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const Verdict& verdict) {
    out << verdict.verdict_class;
    if (verdict.reason) out << " (" << *verdict.reason << ")";
    return out;
}
} // namespace tessary::interest27

namespace tessary::interest27::verdict_test {
namespace {

using native::Ported;
using native::refuse;

TEST(TransferThreshold, IsFourThousandLessTwentyTimesTheSearchContext) {
    struct Case {
        std::int16_t c;
        std::int32_t threshold;
    };
    // At the ends of the 16-bit range, 4'000 - 20 * 32'767 = -651'340 and 4'000 + 20 * 32'768 =
    // 659'360. Neither fits 16 bits, so the result must be computed in 32.
    const Case cases[] = {
        {0, 4'000}, {1, 3'980}, {-1, 4'020}, {200, 0}, {201, -20}, {32'767, -651'340}, {-32'768, 659'360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(transfer_threshold(c.c), c.threshold);
    }
}

ScorePath value(std::int32_t v) {
    return {.value = v};
}
// Lowest is a flag and not a very small number, so a threshold can't be negative enough for it to
// count as reached.
constexpr ScorePath LOWEST{.lowest = true};
constexpr ScorePath REFUSED{.refused = true};

TEST(ScoreVerdict, HoldsEveryPathAgainstTheThreshold) {
    constexpr std::int32_t T = 3'000;
    struct Case {
        const char* name;
        std::vector<ScorePath> paths;
        Verdict expected;
    };
    // Reaching T exactly is enough, while T - 1 = 2'999 falls short. A refused path outweighs the
    // rest: T, T - 1 and a refusal give REASON_NOT_COVERED, not REASON_BETWEEN. An empty list is
    // also not covered, since agreement among no paths proves nothing.
    const Case cases[] = {
        {"one path at T", {value(T)}, INTERESTED},
        {"one path at T - 1", {value(T - 1)}, NOT_INTERESTED},
        {"lowest", {LOWEST}, NOT_INTERESTED},
        {"lowest beside a value below T", {LOWEST, value(T - 1)}, NOT_INTERESTED},
        {"every path at T or above", {value(T), value(100'000), value(T + 1)}, INTERESTED},
        {"every path below T", {value(-100'000), value(T - 1)}, NOT_INTERESTED},
        {"paths at T and T - 1", {value(T), value(T - 1)}, unknown_because(REASON_BETWEEN)},
        {"lowest beside a path at T", {LOWEST, value(T)}, unknown_because(REASON_BETWEEN)},
        {"a refused path among paths at T", {value(T), REFUSED}, unknown_because(REASON_NOT_COVERED)},
        {"a refused path among mixed paths",
         {value(T), value(T - 1), REFUSED},
         unknown_because(REASON_NOT_COVERED)},
        {"only a refused path", {REFUSED}, unknown_because(REASON_NOT_COVERED)},
        {"no path", {}, unknown_because(REASON_NOT_COVERED)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(score_verdict(c.paths, T), c.expected);
    }
}

// For 32'767 the threshold is -651'340. Were lowest compared as the number 0, it would lie above
// that and come out as interested.
TEST(ScoreVerdict, ANegativeThresholdStillRanksLowestBelowIt) {
    EXPECT_EQ(score_verdict(std::vector{LOWEST}, transfer_threshold(32'767)), NOT_INTERESTED);
    EXPECT_EQ(score_verdict(std::vector{value(-651'340)}, transfer_threshold(32'767)), INTERESTED);
}

TEST(GateDecision, RejectsOnlyWhenEveryPathAnswersOne) {
    using Answers = std::vector<std::optional<std::uint8_t>>;
    struct Case {
        const char* name;
        Answers answers;
        GateDecision expected;
    };
    // Only unanimous answers decide. A refusal beside a 1 or a 0 leaves the gate undecided,
    // because the refused path might have answered the other way.
    const Case cases[] = {
        {"one path answering 1", {1}, GateDecision::Rejects},
        {"every path answering 1", {1, 1, 1}, GateDecision::Rejects},
        {"one path answering 0", {0}, GateDecision::LetsThrough},
        {"every path answering 0", {0, 0}, GateDecision::LetsThrough},
        {"paths answering 0 and 1", {0, 1}, GateDecision::Undecided},
        {"a refused path beside 1", {1, std::nullopt}, GateDecision::Undecided},
        {"a refused path beside 0", {std::nullopt, 0}, GateDecision::Undecided},
        {"only a refusal", {std::nullopt}, GateDecision::Undecided},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gate_decision(c.answers), c.expected);
    }
}

// ---- The road, over routines of the test's own ----

constexpr std::uint64_t PERSON = 0x2'1000'0100;
constexpr std::uint64_t CLUB = 0x2'1000'0200;
constexpr std::uint64_t RATER = 0x2'1000'0300;
constexpr std::uint64_t MODULE = 0x1'8000'0000;
// The fakes compare or record these numbers and read nothing at them, so they need only differ
// from one another.
constexpr RoadStart START{MODULE, CLUB, {.day = 200, .year = 2027}};

// A road whose search context, club level, Gate 1 and SCORE answer what the test sets, recording what the
// later routines were handed.
struct FakeRoad {
    // The defaults carry a road to its end: c = 10 gives T = 4'000 - 200 = 3'800, the gate answers
    // 0 and the score of 5'000 lies above T. A test therefore changes only the step it is about.
    Ported<native::SearchContext> search = native::SearchContext{10, RATER};
    Ported<std::uint8_t> level = std::uint8_t{7};
    // Each Gate 1 and SCORE run picks one answer of its list through the oracle (one answer: no choice).
    std::vector<Ported<std::uint8_t>> gates{std::uint8_t{0}};
    // There are two kinds of absence here: a Ported without a value is a refusal, while an empty
    // inner optional is the answer lowest.
    std::vector<Ported<std::optional<std::int32_t>>> scores{std::optional<std::int32_t>(5'000)};

    std::vector<native::EvalContext> level_contexts;
    std::vector<native::Gate1Input> gate_inputs;
    std::vector<native::EvalContext> score_contexts;
    int score_runs = 0;

    // With a single answer the oracle isn't asked, so the routine has one path. Otherwise the
    // oracle chooses among the indexes 0 to size - 1, and the chosen index selects the answer. The
    // list must not be empty.
    template <class T> static Ported<T> pick(const std::vector<Ported<T>>& answers) {
        if (answers.size() == 1) return answers.front();
        std::vector<std::uint64_t> indexes;
        for (std::size_t i = 0; i < answers.size(); ++i)
            indexes.push_back(i);
        auto chosen = oracle::oracle_choose_with_key(indexes);
        // The error goes up as the routine's own refusal, so a run without a choice gets no
        // made-up answer.
        if (!chosen) return std::unexpected(chosen.error());
        return answers.at(*chosen);
    }

    // The lambdas capture this, so the FakeRoad must stay alive and in place for as long as the
    // returned routines are used.
    RoadRoutines routines() {
        return {
            .search_context = [this](const reader::MemorySource&, std::uint64_t module, std::uint16_t day,
                                     std::uint16_t year,
                                     std::uint64_t club) -> Ported<native::SearchContext> {
                // These arguments come straight from START, so they are checked on the spot in
                // each call instead of being recorded for later.
                EXPECT_EQ(module, MODULE);
                EXPECT_EQ(day, 200);
                EXPECT_EQ(year, 2027);
                EXPECT_EQ(club, CLUB);
                return search;
            },
            .club_level =
                [this](const reader::MemorySource&, const native::EvalContext& context) {
                    level_contexts.push_back(context);
                    return level;
                },
            .gate1 =
                [this](const reader::MemorySource&, const native::Gate1Input& input) {
                    // Recorded before pick, so that a run ending in the oracle's error leaves its
                    // input behind too.
                    gate_inputs.push_back(input);
                    return pick(gates);
                },
            .score =
                [this](const reader::MemorySource&, const native::EvalContext& context) {
                    score_contexts.push_back(context);
                    ++score_runs;
                    return pick(scores);
                },
        };
    }
};

// Takes the road by reference because the fakes write their records into it. The records add up
// over several runs, so the cases each build a new FakeRoad.
Verdict run(FakeRoad& road) {
    const testkit::EmptyMemory memory;
    return transfer_verdict(memory, START, PERSON, road.routines());
}

Ported<std::optional<std::int32_t>> score_of(std::int32_t v) {
    return std::optional<std::int32_t>(v);
}
// The Ported holds a value here, and that value is an empty optional: the routine succeeded and
// answered lowest. refuse would leave the Ported itself without a value.
Ported<std::optional<std::int32_t>> lowest() {
    return std::optional<std::int32_t>();
}

TEST(TransferVerdict, ScoresEveryOraclePathAgainstTheSearchContextsThreshold) {
    // c = 10: T = 3800.
    struct Case {
        const char* name;
        std::vector<Ported<std::optional<std::int32_t>>> scores;
        Verdict expected;
    };
    const Case cases[] = {
        {"at T", {score_of(3'800)}, INTERESTED},
        {"at T - 1", {score_of(3'799)}, NOT_INTERESTED},
        {"lowest", {lowest()}, NOT_INTERESTED},
        {"two paths, both at T or above", {score_of(3'800), score_of(9'000)}, INTERESTED},
        {"two paths, at T and T - 1", {score_of(3'800), score_of(3'799)}, unknown_because(REASON_BETWEEN)},
        {"a path that refused",
         {score_of(9'000), refuse("SCORE refused")},
         unknown_because(REASON_NOT_COVERED)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoad road;
        road.scores = c.scores;
        EXPECT_EQ(run(road), c.expected);
        // score_runs is raised before pick, so the run that first meets the choice counts beside
        // the run for each answer: two answers make 1 + 2 = 3 runs. A single answer makes one run,
        // since pick then leaves the oracle alone.
        EXPECT_EQ(road.score_runs, c.scores.size() == 1 ? 1 : 1 + static_cast<int>(c.scores.size()));
    }
}

TEST(TransferVerdict, GateOneDecidesBeforeAnyScore) {
    struct Case {
        const char* name;
        std::vector<Ported<std::uint8_t>> gates;
        Verdict expected;
        // SCORE may run only after all gate paths let the person through. With answers 0 and 1 it
        // stays unused, although one path would have allowed it.
        bool scored;
    };
    const Case cases[] = {
        {"rejected", {std::uint8_t{1}}, NOT_INTERESTED, false},
        {"rejected on every path", {std::uint8_t{1}, std::uint8_t{1}}, NOT_INTERESTED, false},
        {"let through and rejected",
         {std::uint8_t{0}, std::uint8_t{1}},
         unknown_because(REASON_GATES),
         false},
        {"refused", {refuse("G1 uncovered block 0xb20b52")}, unknown_because(REASON_GATES), false},
        {"let through on every path", {std::uint8_t{0}, std::uint8_t{0}}, INTERESTED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoad road;
        road.gates = c.gates;
        EXPECT_EQ(run(road), c.expected);
        EXPECT_EQ(road.score_runs > 0, c.scored);
    }
}

TEST(TransferVerdict, WithoutSearchContextRaterOrClubLevelTheVerdictIsUnknownContext) {
    struct Case {
        const char* name;
        Ported<native::SearchContext> search;
        Ported<std::uint8_t> level;
    };
    // A rater of 0 comes from a search context that succeeded, yet it counts as no context, just
    // like a refusal.
    const Case cases[] = {
        {"search context refused", refuse("search context: no N"), std::uint8_t{7}},
        {"no rater", native::SearchContext{10, 0}, std::uint8_t{7}},
        {"club level refused", native::SearchContext{10, RATER},
         refuse("CLUB has no first team: 0x165dbe0 dereferences a null TEAM")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoad road;
        road.search = c.search;
        road.level = c.level;
        EXPECT_EQ(run(road), unknown_because(REASON_CONTEXT));
        // All three cases must end before Gate 1, so neither later routine may have been called.
        EXPECT_TRUE(road.gate_inputs.empty());
        EXPECT_EQ(road.score_runs, 0);
    }
}

TEST(TransferVerdict, HandsTheLaterRoutinesTheContextWithRaterAndClubLevel) {
    FakeRoad road;
    run(road);
    // This is the context as the club level routine sees it: the rater is already filled in from
    // the search context, but club_level is still 0 because that routine is what supplies it.
    const native::EvalContext expected{.person = PERSON,
                                       .club = CLUB,
                                       .module_base = MODULE,
                                       .rater = RATER,
                                       .day = 200,
                                       .year = 2027,
                                       .flags = 0,
                                       .mode = 4,
                                       .club_level = 0};
    // ASSERT and not EXPECT, because the next line indexes the vector and must not run when it is
    // empty.
    ASSERT_EQ(road.level_contexts.size(), 1u);
    EXPECT_EQ(road.level_contexts[0], expected);
    ASSERT_EQ(road.gate_inputs.size(), 1u);
    EXPECT_EQ(road.gate_inputs[0].person, PERSON);
    EXPECT_EQ(road.gate_inputs[0].club, CLUB);
    EXPECT_EQ(road.gate_inputs[0].module_base, MODULE);
    EXPECT_EQ(road.gate_inputs[0].day, 200);
    EXPECT_EQ(road.gate_inputs[0].year, 2027);
    ASSERT_EQ(road.score_contexts.size(), 1u);
    // SCORE gets the same context with one change, the level of 7 that the club level routine
    // answered.
    native::EvalContext scored = expected;
    scored.club_level = 7;
    EXPECT_EQ(road.score_contexts[0], scored);
}

} // namespace
} // namespace tessary::interest27::verdict_test
