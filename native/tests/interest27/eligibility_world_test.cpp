// The FM27 synthetic game running as a child process, read through the real process layer: the candidate
// eligible at one club and not at another, the move between two cities of one nation and the moves across
// continents that the world laid out after its other shares, and what the routines give for them on the
// running game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "interest27/native/club_city_nationality.hpp"
#include "interest27/native/club_nation_state.hpp"
#include "interest27/native/club_records_secondary.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "reader/process_memory.hpp"
#include "running_world.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace interest27_eligibility_world_test {

namespace {

using namespace tessary;
using namespace tessary::interest27;
namespace synthetic = testkit::synthetic;
using synthetic::EligibilityRoutine;

struct Answer {
    std::optional<std::int64_t> value;
    std::string refusal;
    bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    if (!answer.value) return out << "refusal \"" << answer.refusal << '"';
    return out << "value " << *answer.value;
}
template <class T> Answer answer_of(const native::Ported<T>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text())};
    return {static_cast<std::int64_t>(*ported), {}};
}

Answer run(const synthetic::EligibilityCase& c, const reader::MemorySource& memory,
           const synthetic::World& world) {
    const std::vector<std::uint64_t>& a = c.arguments;
    native::EvalContext context;
    context.person = a.at(0);
    context.club = a.at(1);
    context.module_base = world.image.module_base;
    context.day = static_cast<std::uint16_t>(world.game_date_packed >> 8 & 0x1FF);
    context.year = static_cast<std::uint16_t>(world.game_date_packed >> 17);
    const auto score = [&](std::size_t at) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a.at(at)));
    };
    switch (c.routine) {
    case EligibilityRoutine::ClubNationFinance:
        return answer_of(native::club_nation_finance(memory, context));
    case EligibilityRoutine::ClubCityNationality:
        return answer_of(native::club_city_nationality(memory, context, a.at(2), score(3)));
    case EligibilityRoutine::ClubNationState: {
        context.fifth_argument() = static_cast<std::uint8_t>(a.at(6));
        native::StateCell cell{static_cast<std::uint32_t>(a.at(4)), static_cast<std::int32_t>(a.at(5))};
        return answer_of(native::club_nation_state(memory, context, a.at(2), cell, score(3)));
    }
    case EligibilityRoutine::ClubRecordsSecondary:
        return answer_of(native::club_records_secondary(memory, context, static_cast<std::uint8_t>(a.at(2)),
                                                        static_cast<std::uint8_t>(a.at(3)),
                                                        static_cast<std::uint32_t>(a.at(4)), score(5)));
    }
    return {};
}

class EligibilityRunningWorld : public running_world::RunningFm27World<EligibilityRunningWorld> {};

// The world holds what the running-game checks are about: the candidate eligible at one club and not at
// another, a move between two cities of one nation and a move across continents.
TEST_F(EligibilityRunningWorld, TheWorldHoldsItsCases) {
    const auto holds = [&](EligibilityRoutine routine, std::optional<std::int64_t> value) {
        return std::ranges::any_of(world_->eligibility_cases, [&](const synthetic::EligibilityCase& c) {
            return c.routine == routine && (value ? c.value == value : c.value.has_value());
        });
    };
    EXPECT_TRUE(holds(EligibilityRoutine::ClubNationFinance, 1)) << "a club the candidate is eligible at";
    EXPECT_TRUE(holds(EligibilityRoutine::ClubNationFinance, 0)) << "a club he is not eligible at";
    EXPECT_TRUE(std::ranges::any_of(world_->eligibility_cases, [](const synthetic::EligibilityCase& c) {
        return c.routine == EligibilityRoutine::ClubCityNationality && c.value && *c.value < 0;
    })) << "a move between two cities of one nation that lowers the score";
    EXPECT_TRUE(holds(EligibilityRoutine::ClubNationState, std::nullopt)) << "a move across continents";
}

TEST_F(EligibilityRunningWorld, EveryRecordedAnswerIsThePortsOnTheRunningGame) {
    for (const auto& c : world_->eligibility_cases) {
        SCOPED_TRACE(std::string(synthetic::eligibility_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory_, *world_), (Answer{c.value, c.refusal}));
    }
}

// The same answers from the world's own memory, the unit tests' view of it.
TEST_F(EligibilityRunningWorld, TheBuiltImageGivesTheSameAnswers) {
    auto memory = synthetic::memory_of(world_->image);
    for (const auto& c : world_->eligibility_cases) {
        SCOPED_TRACE(std::string(synthetic::eligibility_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c, *memory, *world_), (Answer{c.value, c.refusal}));
    }
}

} // namespace

} // namespace interest27_eligibility_world_test
