// The FM27 synthetic game running as a child process, read through the real process layer: the league
// stages, first teams, objectives and players the world laid out after its other shares, and what the stage
// position routines, the league stage entry, the objectives walk and the links walk give for them on the
// running game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/stage_positions.hpp"
#include "interest27/native/stage_queries.hpp"
#include "interest27/native/team_stage_position.hpp"
#include "reader/process_memory.hpp"
#include "running_world.hpp"
#include "synthetic/game_date_layout.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace interest27_stage_world_test {

namespace {

using namespace tessary;
using namespace tessary::interest27;
namespace synthetic = testkit::synthetic;
using synthetic::StageRoutine;

using running_world::Answer;
using running_world::refusal_of;
// Goes through the unsigned byte first so that the sign is not carried into the upper bits: -1
// gives 0xff and not 0xffffffffffffffff. The recorded answers are compared as whole 64-bit values.
std::uint64_t byte_of(std::int8_t value) {
    return static_cast<std::uint8_t>(value);
}
// The same for 32 bits: a score of -2000 gives 0xfffff830 with the upper half zero.
std::uint64_t word_of(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

struct Today {
    std::uint16_t day = 0;
    std::uint16_t year = 0;
};
// The packed date holds the day in the nine bits from bit 8 and the year from bit 17 up; the low
// eight bits are dropped here. 2026 << 17 | 200 << 8 gives year 2026 and day 200. The day then
// goes through game_date_day_word, while the year is used as it stands.
Today today_of(const synthetic::World& world) {
    const auto day = static_cast<std::uint16_t>(world.game_date_packed >> 8 & 0x1ff);
    return {synthetic::game_date_day_word(day), static_cast<std::uint16_t>(world.game_date_packed >> 17)};
}

// Calls the port that belongs to a recorded case and lays its result out in the order the case's
// answer has. The arguments are taken by position, and a case with too few of them throws from
// at() instead of reading past the end. A port that refuses gives the refusal's Answer, one that
// succeeds gives its values and an empty refusal.
Answer run(StageRoutine routine, const std::vector<std::uint64_t>& a, const reader::MemorySource& memory,
           std::uint64_t base, Today today) {
    switch (routine) {
    case StageRoutine::StagePositionRecord: {
        native::StagePosition record;
        // The index is narrowed to a signed byte, so an argument of 0xff arrives as -1. The found
        // flag leads the answer and the kind follows it, the order TheWorldHoldsItsCases counts
        // on.
        const native::Ported<std::uint8_t> found = native::stage_position_record(
            memory, base, a.at(0), static_cast<std::int8_t>(a.at(1)), &record, nullptr, 0xff, a.at(2));
        if (!found) return refusal_of(found);
        return {{*found, record.kind, byte_of(record.position), record.first_id, record.extra}, {}};
    }
    case StageRoutine::StageTeamPosition: {
        native::StagePosition record;
        // This port returns no value of its own, only success or a refusal; what it worked out is
        // read from the record afterwards.
        const native::Ported<void> done =
            native::stage_team_position(memory, base, a.at(0), static_cast<std::int8_t>(a.at(1)), record,
                                        0xff, a.at(2), static_cast<std::uint16_t>(a.at(3)));
        if (!done) return refusal_of(done);
        return {{record.kind, byte_of(record.position), record.first_id}, {}};
    }
    case StageRoutine::LeagueStageEntry: {
        const native::Ported<native::StageRecord> entry =
            native::league_stage_entry(memory, base, today.day, today.year, a.at(0), a.at(1));
        if (!entry) return refusal_of(entry);
        return {{entry->first_id, entry->second_id, entry->entry, byte_of(entry->position), entry->kind,
                 byte_of(entry->target)},
                {}};
    }
    case StageRoutine::ClubTeamsObjectives: {
        // One level is used both in the context and as the walk's own argument, so the two cannot
        // differ within a case.
        const auto level = static_cast<std::uint8_t>(a.at(2));
        const native::EvalContext context{.person = a.at(0),
                                          .club = a.at(1),
                                          .module_base = base,
                                          .day = today.day,
                                          .year = today.year,
                                          .club_level = level};
        // The walk gets its stage entries through this callback, which runs the same port, on the
        // same day, as the LeagueStageEntry cases. It captures by reference and must not be kept
        // beyond this call of run.
        const native::StageCallback stage = [&](std::uint64_t team, std::uint64_t competition) {
            return native::league_stage_entry(memory, base, today.day, today.year, team, competition);
        };
        // The last argument is narrowed back to a signed 32-bit value, so 0xffffffff is passed as
        // -1, the reverse of word_of.
        const native::Ported<std::int32_t> score = native::walk_club_teams_objectives(
            memory, context, level, stage, static_cast<std::int32_t>(a.at(3)));
        if (!score) return refusal_of(score);
        return {{word_of(*score)}, {}};
    }
    case StageRoutine::PersonLinksNation: {
        // The club level is left at its default here, as these cases carry none.
        const native::EvalContext context{
            .person = a.at(0), .club = a.at(1), .module_base = base, .day = today.day, .year = today.year};
        const native::Ported<std::int32_t> score = native::walk_person_links_nation(
            memory, context, a.at(2), static_cast<std::uint8_t>(a.at(3)), static_cast<std::int32_t>(a.at(4)));
        if (!score) return refusal_of(score);
        return {{word_of(*score)}, {}};
    }
    }
    // Reached only for a routine value without a case above.
    return {};
}

class StageRunningWorld : public running_world::RunningFm27World<StageRunningWorld> {};

// The world holds what the running-game checks are about: the 20-place stage's kinds 11, 5, 15 and 6 and
// the 22-place stage's kind 6 at their indexes, the vision objective's move of the first team's record, the
// league stage entry of both first teams, the player moving up and the previous club of nation 133.
TEST_F(StageRunningWorld, TheWorldHoldsItsCases) {
    // Gathers the distinct index arguments whose record was found with the given kind. The stage,
    // argument 0, is not looked at, so the indexes of both stages land in one set; that is how 16
    // can stand under kind 15 and under kind 6 below.
    const auto kinds_at = [&](std::uint64_t kind) {
        std::set<std::uint64_t> indexes;
        for (const synthetic::StageCase& c : world_->stage_cases)
            if (c.routine == StageRoutine::StagePositionRecord && c.answer.at(0) == 1 &&
                c.answer.at(1) == kind)
                indexes.insert(c.arguments.at(1));
        return indexes;
    };
    EXPECT_EQ(kinds_at(11), (std::set<std::uint64_t>{0, 1, 4}));
    EXPECT_EQ(kinds_at(5), (std::set<std::uint64_t>{17, 19, 20}));
    EXPECT_EQ(kinds_at(15), (std::set<std::uint64_t>{16}));
    EXPECT_EQ(kinds_at(6), (std::set<std::uint64_t>{14, 16}));
    // Counts only cases that have values, so a recorded refusal does not make up for a missing
    // answer.
    const auto holds = [&](StageRoutine routine) {
        return std::ranges::count_if(world_->stage_cases, [&](const synthetic::StageCase& c) {
            return c.routine == routine && !c.answer.empty();
        });
    };
    // These are lower bounds, so that further cases can join the world without a change here.
    EXPECT_GE(holds(StageRoutine::StageTeamPosition), 3);
    EXPECT_GE(holds(StageRoutine::LeagueStageEntry), 2);
    EXPECT_GE(holds(StageRoutine::ClubTeamsObjectives), 1);
    EXPECT_GE(holds(StageRoutine::PersonLinksNation), 1);
}

// Replays each case through the memory of the child process. The loop would pass on an empty list,
// which is why TheWorldHoldsItsCases checks separately that the cases are there.
TEST_F(StageRunningWorld, EveryRecordedAnswerIsThePortsOnTheRunningGame) {
    for (const auto& c : world_->stage_cases) {
        SCOPED_TRACE(std::string(synthetic::stage_routine_name(c.routine)) + ": " + c.what);
        // The whole Answer is compared, so a case recorded as a refusal passes only when the port
        // refuses with the same text.
        EXPECT_EQ(run(c.routine, c.arguments, *memory_, world_->image.module_base, today_of(*world_)),
                  (Answer{c.answer, c.refusal}));
    }
}

// The same answers from the world's own memory, the unit tests' view of it.
TEST_F(StageRunningWorld, TheBuiltImageGivesTheSameAnswers) {
    // The module base and the arguments stay the same and only the source of the bytes differs. A
    // case that fails only in the test above therefore points at the running process or the
    // reading of it, not at the port.
    auto memory = synthetic::memory_of(world_->image);
    for (const auto& c : world_->stage_cases) {
        SCOPED_TRACE(std::string(synthetic::stage_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c.routine, c.arguments, *memory, world_->image.module_base, today_of(*world_)),
                  (Answer{c.answer, c.refusal}));
    }
}

} // namespace

} // namespace interest27_stage_world_test
