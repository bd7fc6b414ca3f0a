// The FM27 synthetic game running as a child process, read through the real process layer: the free agent
// whose person evaluation runs to its end and the player under contract for whom each of the club
// evaluator's bonus entries raises the score, both players the reader reads, against the human manager's
// club; the entry into SCORE handing the one to the person evaluator and the other to the club evaluator;
// and what the ported evaluators and entries give for them on the running game.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "interest27/native/club_bonus_entries.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/oracle_entry.hpp"
#include "interest27/native/person_evaluator.hpp"
#include "interest27/oracle/oracle.hpp"
#include "reader/process_memory.hpp"
#include "running_world.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace interest27_evaluator_world_test {

namespace {

using namespace tessary;
using namespace tessary::interest27;
namespace synthetic = testkit::synthetic;
using synthetic::EvaluatorRoutine;

struct Answer {
    std::optional<std::int64_t> value;
    std::string refusal;
    std::vector<synthetic::EvaluatorPath> paths;
    bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const synthetic::EvaluatorPath& path) {
    out << "[prefix";
    for (const std::uint32_t option : path.prefix)
        out << ' ' << option;
    if (path.lowest) return out << ": lowest]";
    if (path.value) return out << ": value " << *path.value << ']';
    return out << ": refusal \"" << path.refusal << "\"]";
}
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    if (!answer.paths.empty()) {
        out << "paths";
        for (const synthetic::EvaluatorPath& path : answer.paths)
            out << ' ' << path;
        return out;
    }
    if (!answer.value) return out << "refusal \"" << answer.refusal << '"';
    return out << "value " << *answer.value;
}
template <class T> Answer answer_of(const native::Ported<T>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text()), {}};
    return {static_cast<std::int64_t>(*ported), {}, {}};
}

// Every run of the oracle's enumeration of the entry into SCORE, in the enumeration's order.
Answer paths_of(const reader::MemorySource& memory, const native::EvalContext& context) {
    Answer answer;
    for (const auto& path :
         oracle::oracle_enumerate([&] { return native::club_teams_links(memory, context); })) {
        synthetic::EvaluatorPath recorded{.prefix = path.prefix};
        if (!path.outcome)
            recorded.refusal = std::string(path.outcome.error().text());
        else if (path.outcome->is_lowest())
            recorded.lowest = true;
        else
            recorded.value = path.outcome->value();
        answer.paths.push_back(std::move(recorded));
    }
    return answer;
}

Answer run(const synthetic::EvaluatorCase& c, const reader::MemorySource& memory,
           const synthetic::World& world) {
    const std::vector<std::uint64_t>& a = c.arguments;
    native::EvalContext context;
    context.person = a.at(0);
    context.club = a.at(1);
    context.module_base = world.image.module_base;
    context.day = static_cast<std::uint16_t>(world.game_date_packed >> 8 & 0x1FF);
    context.year = static_cast<std::uint16_t>(world.game_date_packed >> 17);
    context.mode = synthetic::EVALUATOR_WORLD_MODE;
    const auto score = [&](std::size_t at) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a.at(at)));
    };
    switch (c.routine) {
    case EvaluatorRoutine::PersonEvaluator:
        return answer_of(native::person_evaluator(memory, context, native::person_eval_ops()));
    case EvaluatorRoutine::ContractBonusEntry:
        return answer_of(native::contract_bonus_entry(memory, context, a.at(2), score(3)));
    case EvaluatorRoutine::CurClubBonusEntry:
        return answer_of(native::cur_club_bonus_entry(memory, context, a.at(2), score(3)));
    case EvaluatorRoutine::ContractInputsBonusEntry:
        return answer_of(native::contract_inputs_bonus_entry(memory, context, score(2)));
    case EvaluatorRoutine::ScoreEnumeration:
        context.mode = 0;
        if (a.size() > 2) context.rater = a[2];
        return paths_of(memory, context);
    }
    return {};
}

class EvaluatorRunningWorld : public running_world::RunningFm27World<EvaluatorRunningWorld> {};

// The world holds what the running-game checks are about: a free agent evaluated to a score, and each
// bonus entry changing the score it is handed.
TEST_F(EvaluatorRunningWorld, TheWorldHoldsItsCases) {
    const auto& cases = world_->evaluator_cases;
    EXPECT_TRUE(std::ranges::any_of(cases, [](const synthetic::EvaluatorCase& c) {
        return c.routine == EvaluatorRoutine::PersonEvaluator && c.value.has_value();
    })) << "a free agent's evaluation that completes";
    EXPECT_TRUE(std::ranges::any_of(cases, [](const synthetic::EvaluatorCase& c) {
        return c.routine == EvaluatorRoutine::ScoreEnumeration && !c.paths.empty() &&
               std::ranges::all_of(c.paths,
                                   [](const synthetic::EvaluatorPath& p) { return p.value.has_value(); });
    })) << "an enumeration of the entry into SCORE whose every run gives a value";
    const auto contracted = [&](std::uint32_t uid) {
        return std::ranges::any_of(cases, [&](const synthetic::EvaluatorCase& c) {
            return c.routine == EvaluatorRoutine::ContractBonusEntry && c.uid == uid;
        });
    };
    EXPECT_TRUE(std::ranges::any_of(cases, [&](const synthetic::EvaluatorCase& c) {
        return c.routine == EvaluatorRoutine::ScoreEnumeration && contracted(c.uid) && !c.paths.empty() &&
               std::ranges::all_of(c.paths, [](const synthetic::EvaluatorPath& p) {
                   return p.value.has_value() && *p.value > -100'000;
               });
    })) << "a player under contract with another club whose evaluation completes above the ruled-out score";
    for (const EvaluatorRoutine routine :
         {EvaluatorRoutine::ContractBonusEntry, EvaluatorRoutine::CurClubBonusEntry,
          EvaluatorRoutine::ContractInputsBonusEntry})
        EXPECT_TRUE(std::ranges::any_of(
            cases,
            [&](const synthetic::EvaluatorCase& c) {
                return c.routine == routine && c.value &&
                       *c.value != static_cast<std::int32_t>(static_cast<std::uint32_t>(c.arguments.back()));
            }))
            << synthetic::evaluator_routine_name(routine) << " changing the score";
}

TEST_F(EvaluatorRunningWorld, EveryRecordedAnswerIsThePortsOnTheRunningGame) {
    for (const auto& c : world_->evaluator_cases) {
        SCOPED_TRACE(std::string(synthetic::evaluator_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory_, *world_), (Answer{c.value, c.refusal, c.paths}));
    }
}

// Which evaluator the walk of the entry into SCORE handed each enumerated run to: the production ones,
// counted, with the last answer either gave.
int person_evaluations = 0;
int club_evaluations = 0;
Answer last_evaluation;
native::Ported<std::int32_t> counted_person(const reader::MemorySource& memory,
                                            const native::EvalContext& c) {
    ++person_evaluations;
    auto answer = native::walk_evaluators().person(memory, c);
    last_evaluation = answer_of(answer);
    return answer;
}
native::Ported<std::int32_t> counted_club(const reader::MemorySource& memory, const native::EvalContext& c) {
    ++club_evaluations;
    auto answer = native::walk_evaluators().club(memory, c);
    last_evaluation = answer_of(answer);
    return answer;
}

// A free agent is the person evaluator's, a player under contract with another club the club evaluator's:
// every completed run of each enumeration reached its evaluator (a run stopped at an unknown point may
// reach it too), and none the other; the last run's outcome is that evaluator's own answer (a value raised
// to at least the ruled-out score, or its refusal).
TEST_F(EvaluatorRunningWorld, EachEnumerationRunsThroughItsEvaluator) {
    const auto& cases = world_->evaluator_cases;
    const auto contracted = [&](std::uint32_t uid) {
        return std::ranges::any_of(cases, [&](const synthetic::EvaluatorCase& c) {
            return c.routine == EvaluatorRoutine::ContractBonusEntry && c.uid == uid;
        });
    };
    bool held_by_another_club = false;
    for (const auto& c : cases) {
        if (c.routine != EvaluatorRoutine::ScoreEnumeration) continue;
        SCOPED_TRACE(c.what);
        const bool held = contracted(c.uid);
        held_by_another_club = held_by_another_club || held;
        native::EvalContext context;
        context.person = c.arguments.at(0);
        context.club = c.arguments.at(1);
        context.module_base = world_->image.module_base;
        context.day = static_cast<std::uint16_t>(world_->game_date_packed >> 8 & 0x1FF);
        context.year = static_cast<std::uint16_t>(world_->game_date_packed >> 17);
        if (c.arguments.size() > 2) context.rater = c.arguments[2];
        const native::WalkEvaluators counted{counted_person, counted_club};
        person_evaluations = 0;
        club_evaluations = 0;
        last_evaluation = {};
        const auto runs = oracle::oracle_enumerate(
            [&] { return native::club_teams_links_with(*memory_, context, counted); });
        ASSERT_EQ(runs.size(), c.paths.size());
        ASSERT_FALSE(runs.empty());
        EXPECT_GE(held ? club_evaluations : person_evaluations, static_cast<int>(runs.size()));
        EXPECT_EQ(held ? person_evaluations : club_evaluations, 0);
        const synthetic::EvaluatorPath& last = c.paths.back();
        if (last.value) {
            EXPECT_EQ(std::max<std::int64_t>(last_evaluation.value.value_or(INT64_MIN), -100'000),
                      *last.value);
        } else if (!last.lowest) {
            EXPECT_EQ(last_evaluation.refusal, last.refusal);
        }
    }
    EXPECT_TRUE(held_by_another_club) << "an enumeration of a player under contract with another club";
}

// The same answers from the world's own memory, the unit tests' view of it.
TEST_F(EvaluatorRunningWorld, TheBuiltImageGivesTheSameAnswers) {
    auto memory = synthetic::memory_of(world_->image);
    for (const auto& c : world_->evaluator_cases) {
        SCOPED_TRACE(std::string(synthetic::evaluator_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory, *world_), (Answer{c.value, c.refusal, c.paths}));
    }
}

} // namespace

} // namespace interest27_evaluator_world_test
