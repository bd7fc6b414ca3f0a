// The FM27 synthetic game running as a child process, read through the real process layer: the club, teams
// and staff the world laid out after its other shares, and what the staff selection, the rater operations
// (the production table's among them) and the search context give for them on the running game.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/manager_details.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/score_entry.hpp"
#include "interest27/staff_select/role_holder.hpp"
#include "interest27/staff_select/staff_select.hpp"
#include "reader/fixed_width.hpp"
#include "reader/managed_scopes.hpp"
#include "reader/process_memory.hpp"
#include "running_world.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace interest27_staff_world_test {

namespace {

using namespace tessary;
using namespace tessary::interest27;
namespace synthetic = testkit::synthetic;
using synthetic::StaffRoutine;

using running_world::Answer;
using running_world::refusal_of;
Answer answer_of(const native::Ported<std::uint64_t>& ported) {
    return ported ? Answer{{*ported}, {}} : refusal_of(ported);
}
Answer answer_of(const native::Ported<bool>& ported) {
    return ported ? Answer{{*ported ? 1u : 0u}, {}} : refusal_of(ported);
}
Answer answer_of(const native::Ported<staff_select::TeamRater>& ported) {
    return ported ? Answer{{ported->holder, ported->rater}, {}} : refusal_of(ported);
}
Answer answer_of(const native::Ported<std::int32_t>& ported) {
    return ported ? Answer{{static_cast<std::uint64_t>(static_cast<std::uint32_t>(*ported))}, {}}
                  : refusal_of(ported);
}
Answer answer_of(const native::Ported<std::vector<std::uint64_t>>& ported) {
    return ported ? Answer{*ported, {}} : refusal_of(ported);
}
Answer answer_of(const native::Ported<native::SearchContext>& ported) {
    if (!ported) return refusal_of(ported);
    return {{static_cast<std::uint64_t>(static_cast<std::uint16_t>(ported->c)), ported->rater}, {}};
}

// The routine's answer; the rater operations through the production table as well, which must agree.
Answer run(StaffRoutine routine, const std::vector<std::uint64_t>& a, const reader::MemorySource& memory,
           std::uint64_t base) {
    const native::RaterOps& ops = native::production_rater_ops();
    switch (routine) {
    case StaffRoutine::StaffSelectTeamRater:
        return answer_of(staff_select::staff_select_team_rater(memory, base, a.at(0)));
    case StaffRoutine::RaterOpsClubRater: {
        const Answer direct = answer_of(staff_select::rater_ops_club_rater(memory, base, a.at(0)));
        EXPECT_EQ(answer_of(ops.club_rater(memory, base, a.at(0))), direct)
            << "the production table's slot 0";
        return direct;
    }
    case StaffRoutine::RaterOpsFirstTeamManager: {
        const Answer direct = answer_of(staff_select::rater_ops_first_team_manager(memory, base, a.at(0)));
        EXPECT_EQ(answer_of(ops.first_team_manager(memory, base, a.at(0))), direct)
            << "the production table's slot 1";
        return direct;
    }
    case StaffRoutine::SearchContext:
        return answer_of(native::search_context(memory, base, static_cast<std::uint16_t>(a.at(0)),
                                                static_cast<std::uint16_t>(a.at(1)), a.at(2)));
    case StaffRoutine::StaffSelectRoleHolder:
        return answer_of(staff_select::staff_select_role_holder(
            memory, base, a.at(0), static_cast<std::uint8_t>(a.at(1)), a.at(2), a.at(3) != 0, a.at(4) != 0));
    case StaffRoutine::EventListByDate:
        return answer_of(
            native::event_list_by_date(memory, base, a.at(0), static_cast<std::uint16_t>(a.at(1))));
    case StaffRoutine::ManagerEventTerm:
        return answer_of(native::manager_event_term(memory,
                                                    {.person = a.at(0), .club = a.at(1), .module_base = base},
                                                    static_cast<std::int32_t>(a.at(2))));
    }
    return {};
}

class StaffRunningWorld : public running_world::RunningFm27World<StaffRunningWorld> {};

// The world holds what the running-game checks are about: a club whose rater the score pick chooses, and
// the search context built on it, a club whose role holder comes from its parent club, and a manager with a
// recent event about a person.
TEST_F(StaffRunningWorld, TheWorldHoldsItsCases) {
    const auto holds = [&](StaffRoutine routine) {
        return std::ranges::any_of(world_->staff_cases, [&](const synthetic::StaffCase& c) {
            return c.routine == routine && !c.answer.empty();
        });
    };
    EXPECT_TRUE(holds(StaffRoutine::StaffSelectTeamRater)) << "a first team with a search holder and a rater";
    EXPECT_TRUE(holds(StaffRoutine::RaterOpsClubRater)) << "a club whose rater is found";
    EXPECT_TRUE(holds(StaffRoutine::SearchContext)) << "a club with a search context";
    EXPECT_TRUE(holds(StaffRoutine::StaffSelectRoleHolder)) << "a club whose role holder is its parent's";
    EXPECT_TRUE(holds(StaffRoutine::EventListByDate)) << "a person with a recent event";
    EXPECT_TRUE(std::ranges::any_of(world_->staff_cases, [](const synthetic::StaffCase& c) {
        return c.routine == StaffRoutine::ManagerEventTerm && c.answer.empty();
    })) << "a manager whose recent event about the person leads into the reference resolution";
}

// The rater club is the human manager's: the team-rater case asks his current team, and the rater and
// search-context cases ask the club that team names at +0x30 on the running game, while the team keeps the
// id the reader takes for his club.
TEST_F(StaffRunningWorld, TheRaterClubIsTheHumanManagersClub) {
    const std::uint64_t team = world_->managed_team;
    ASSERT_NE(team, 0u);
    const auto club = reader::read_le<std::uint64_t>(*memory_, team + 0x30);
    ASSERT_TRUE(club.has_value());
    ASSERT_NE(*club, 0u);
    const auto id = reader::read_le<std::uint32_t>(*memory_, team + reader::TEAM_ID);
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(std::ranges::any_of(world_->managed_scopes, [&](const db::ManagerEntry& e) {
        return e.club_id && *e.club_id == *id;
    })) << "the team's id is the managed club's";
    for (const auto& c : world_->staff_cases) {
        SCOPED_TRACE(std::string(synthetic::staff_routine_name(c.routine)) + ": " + c.what);
        switch (c.routine) {
        case StaffRoutine::StaffSelectTeamRater:
            EXPECT_EQ(c.arguments.at(0), team);
            break;
        case StaffRoutine::RaterOpsClubRater:
        case StaffRoutine::RaterOpsFirstTeamManager:
            EXPECT_EQ(c.arguments.at(0), *club);
            break;
        case StaffRoutine::SearchContext:
            EXPECT_EQ(c.arguments.at(2), *club);
            break;
        default:
            break;
        }
    }
}

TEST_F(StaffRunningWorld, EveryRecordedAnswerIsThePortsOnTheRunningGame) {
    for (const auto& c : world_->staff_cases) {
        SCOPED_TRACE(std::string(synthetic::staff_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c.routine, c.arguments, *memory_, world_->image.module_base),
                  (Answer{c.answer, c.refusal}));
    }
}

// The same answers from the world's own memory, the unit tests' view of it.
TEST_F(StaffRunningWorld, TheBuiltImageGivesTheSameAnswers) {
    auto memory = synthetic::memory_of(world_->image);
    for (const auto& c : world_->staff_cases) {
        SCOPED_TRACE(std::string(synthetic::staff_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c.routine, c.arguments, *memory, world_->image.module_base),
                  (Answer{c.answer, c.refusal}));
    }
}

} // namespace

} // namespace interest27_staff_world_test
