/*
 * Checks that the hook adapters hand the right context fields and arguments to the functions
 * behind them and return the answers or refusals unchanged. Two methods are used. Some tests call
 * the wrapped function directly and compare its answer and read log with the adapter's. Others
 * install a Scoped replacement, which answers in place of the real function while the object lives
 * and records what it was given. The contexts come mostly from busy_context, whose distinct values
 * reveal a mixed-up field.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract_move_fixture.hpp"
#include "interest27/native/club_links.hpp"
#include "interest27/native/club_move.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/hook_adapters.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::hook_adapters_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// A context whose fields all differ, so that a field taken from the wrong place shows.
EvalContext busy_context() {
    // The person, club and rater addresses are not laid out in a plain ScoreMemory, so real code
    // that follows them is refused at its first read. Several tests below expect exactly that
    // refusal.
    return {.person = 0x2'0000'1000,
            .club = 0x2'0000'2000,
            .module_base = MODULE,
            .rater = 0x2'0000'3000,
            .day = 0x0123,
            .year = 2031,
            .flags = 0x4455,
            .mode = 7,
            .club_level = 9};
}

// What a seam saw: the context and the arguments it was handed.
struct Seen {
    // Optional, so that a replacement that never ran compares unequal to any expected context.
    std::optional<EvalContext> context;
    std::vector<std::uint64_t> arguments;
};

// Runs the wrapped function once for a reference answer and read log, then repeats the call
// through the adapter with three unrelated contexts. An adapter that consulted the context would
// change the answer or the reads.
TEST(HookClubLinks, IgnoresTheContextEntirely) {
    ScoreMemory game(Build::Reference);
    const std::uint64_t a = testkit::synthetic::lay_out_linked_club(game.writer);
    const std::uint64_t b = testkit::synthetic::lay_out_linked_club(game.writer);
    const std::uint64_t tie = testkit::synthetic::lay_out_club_link(
        game.writer, {.target = b, .owner = a, .flags_1c = 0x2, .type = 10});
    testkit::synthetic::write_g1_club_links(game.writer, a, std::vector<std::uint64_t>{tie});
    // The log is cleared before each measured call, since the comparison needs the reads of that
    // call alone.
    game.memory.clear_read_log();
    ASSERT_EQ(outcome(club_links_entry(game.memory, a, b)), "true");
    const std::vector<ReadRecord> direct = game.memory.read_log();
    // The last context names the very clubs being compared, which would expose an adapter that
    // used the context's addresses in place of its arguments.
    for (const EvalContext& context : {EvalContext{}, busy_context(), EvalContext{.person = a, .club = b}}) {
        game.memory.clear_read_log();
        EXPECT_EQ(outcome(hook_club_links(game.memory, context, a, b)), "true");
        EXPECT_EQ(game.memory.read_log(), direct);
        EXPECT_EQ(outcome(hook_club_links(game.memory, context, b, b)), "false");
        // Nothing is laid out at 0x10, so the read is refused, and the refusal must name the field
        // just as the wrapped function reports it.
        EXPECT_EQ(outcome(hook_club_links(game.memory, context, 0x10, b)), "club +0x163");
    }
}

// Follows one call through both seams: the adapter calls the walk, the walk calls the stage
// callback, and the callback must reach the stage entry with the module base and date bound from
// the context.
TEST(HookTeamsObjectives, BindsTheContextsDateAsDayThenYear) {
    ScoreMemory game(Build::Reference);
    // Declared before the replacements that capture them by reference, so they outlive those
    // replacements.
    Seen walk, stage;
    const ScopedClubTeamsObjectives objectives(
        [&](const reader::MemorySource& source, const EvalContext& context, std::uint8_t club_level,
            const StageCallback& callable, std::int32_t score) -> Ported<std::int32_t> {
            EXPECT_EQ(&source, &game.memory);
            walk.context = context;
            walk.arguments = {club_level, static_cast<std::uint64_t>(static_cast<std::int64_t>(score))};
            // Invoked from inside the replaced walk, as the real one would do it. TRY hands a
            // refusal straight back; otherwise the record's position 3 is added to -40, giving
            // -37.
            const StageRecord record = TRY(callable(0x2'0000'5000, 0x2'0000'6000));
            return score + record.position;
        });
    const ScopedLeagueStageEntry entry([&](const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint16_t day, std::uint16_t year, std::uint64_t team,
                                           std::uint64_t competition) -> Ported<StageRecord> {
        EXPECT_EQ(&source, &game.memory);
        stage.arguments = {module_base, day, year, team, competition};
        return StageRecord{.position = 3};
    });
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(hook_teams_objectives(game.memory, busy_context(), -40)), "-37");
    EXPECT_EQ(walk.context, busy_context());
    // The club level 9 comes from the context. The score is sign-extended to 64 bits on both
    // sides, so -40 compares equal.
    EXPECT_EQ(walk.arguments, (std::vector<std::uint64_t>{9, static_cast<std::uint64_t>(-40)}));
    EXPECT_EQ(stage.arguments,
              (std::vector<std::uint64_t>{MODULE, 0x0123, 2031, 0x2'0000'5000, 0x2'0000'6000}));
    // With both seams replaced, any read logged here would have to come from the adapter itself.
    EXPECT_TRUE(game.memory.read_log().empty());
}

TEST(HookTeamsObjectives, PassesRefusalsOfTheWalkAndOfTheStageEntry) {
    ScoreMemory game(Build::Reference);
    // Without answers: the walk's own first read (the person's virtual-base table, not laid out here), and
    // below club level 5 the score unchanged.
    EXPECT_EQ(outcome(hook_teams_objectives(game.memory, busy_context(), 10)), "person vbtable[4]");
    // Level 4 returns before the person is touched, so the same missing table that refused the
    // previous call does no harm here.
    EvalContext low = busy_context();
    low.club_level = 4;
    EXPECT_EQ(outcome(hook_teams_objectives(game.memory, low, 10)), "10");
    const ScopedClubTeamsObjectives objectives([](const reader::MemorySource&, const EvalContext&,
                                                  std::uint8_t, const StageCallback& callable,
                                                  std::int32_t score) -> Ported<std::int32_t> {
        // Replaces the walk but not the stage entry, so the callback runs the real entry on the
        // made-up addresses 1 and 2. Its refusal has to travel through the callback, the walk and
        // the adapter.
        TRY_VOID(callable(1, 2));
        return score;
    });
    // The stage entry itself: its first read is the competition's stage.
    EXPECT_EQ(outcome(hook_teams_objectives(game.memory, busy_context(), 10)), "COMP +0xb0");
}

// The dispatch table offers one function under three calling forms. Each is called with the same
// arguments, and the recorded calls show that none of them alters or reorders anything.
TEST(LeagueStageDispatch, AllThreeEntriesRunTheSameBody) {
    ScoreMemory game(Build::Reference);
    std::vector<std::vector<std::uint64_t>> calls;
    const ScopedLeagueStageEntry entry([&](const reader::MemorySource&, std::uint64_t module_base,
                                           std::uint16_t day, std::uint16_t year, std::uint64_t team,
                                           std::uint64_t competition) -> Ported<StageRecord> {
        calls.push_back({module_base, day, year, team, competition});
        return StageRecord{.entry = team + competition};
    });
    // Not const, because by_mutable_reference needs an lvalue it may modify. Reusing one
    // environment also shows that an earlier call leaves it usable for the next.
    LeagueStageEnvironment environment = league_stage_environment(game.memory, busy_context());
    const LeagueStageDispatch& dispatch = league_stage_dispatch();
    const std::array<Ported<StageRecord>, 3> results = {
        dispatch.by_reference(environment, 10, 20),
        dispatch.by_mutable_reference(environment, 10, 20),
        dispatch.by_value(environment, 10, 20),
    };
    for (const Ported<StageRecord>& result : results) {
        // Fatal on failure, since the next line dereferences the result.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->entry, 30U);
    }
    // Comparing with three copies checks the number of calls as well as their content: an entry
    // that ran the body twice, or not at all, would change the length.
    const std::vector<std::uint64_t> call = {MODULE, 0x0123, 2031, 10, 20};
    EXPECT_EQ(calls, (std::vector<std::vector<std::uint64_t>>(3, call)));
}

// Gives the two walks opposite effects on the score, -1 and +1, so that 499 and 501 also tell
// which walk answered.
TEST(HookAdapters, TheWalksTakeTheirFieldsOutOfTheContext) {
    ScoreMemory game(Build::Reference);
    Seen links, competition;
    const ScopedPersonLinksNation links_walk([&](const reader::MemorySource&, const EvalContext& context,
                                                 std::uint64_t current_club, std::uint8_t mode,
                                                 std::int32_t score) -> Ported<std::int32_t> {
        links.context = context;
        links.arguments = {current_club, mode};
        return score - 1;
    });
    const ScopedPersonTeamCompetition competition_walk(
        [&](const reader::MemorySource&, const EvalContext& context, std::uint8_t club_level,
            std::uint8_t mode, std::int32_t score) -> Ported<std::int32_t> {
            competition.context = context;
            competition.arguments = {club_level, mode};
            return score + 1;
        });
    EXPECT_EQ(outcome(hook_person_links_nation(game.memory, busy_context(), 0x2'0000'7000, 500)), "499");
    EXPECT_EQ(links.context, busy_context());
    // The current club is the adapter's own argument and must not be replaced by the context's
    // club, 0x2'0000'2000; the mode 7 does come from the context.
    EXPECT_EQ(links.arguments, (std::vector<std::uint64_t>{0x2'0000'7000, 7}));
    EXPECT_EQ(outcome(hook_person_team_competition(game.memory, busy_context(), 500)), "501");
    EXPECT_EQ(competition.context, busy_context());
    // Club level before mode: both are std::uint8_t, so a swap would compile and would show up
    // just here, as 7 and 9.
    EXPECT_EQ(competition.arguments, (std::vector<std::uint64_t>{9, 7}));
    // A score the competition term passes unchanged is not handed on.
    competition.arguments.clear();
    EXPECT_EQ(outcome(hook_person_team_competition(game.memory, busy_context(), -100'000)), "-100000");
    EXPECT_TRUE(competition.arguments.empty());
}

TEST(HookAdapters, RefusalsOfTheWalksComeBackUnchanged) {
    ScoreMemory game(Build::Reference);
    // The links walk's own refusal: the context's person has no virtual-base table here.
    EXPECT_EQ(outcome(hook_person_links_nation(game.memory, busy_context(), 1, 0)), "person vbtable");
    // The person team term's own likewise.
    EXPECT_EQ(outcome(hook_person_team_competition(game.memory, busy_context(), 0)), "person vbtable");
}

TEST(HookPersonC262, ForwardsEveryArgumentInOrder) {
    // Compared with the modifier called directly, over a person whose answer depends on each argument: the
    // same answer from the same reads.
    rater_fixture::WorldSpec spec;
    // Has to be set before MoveGame is built, because the world is laid out from this spec.
    spec.fields.estimate = 100;
    contract_move_fixture::MoveGame m(Build::Reference, spec);
    m.writer.write_u16(m.first_team + 0xa8, 2500);
    m.idn(m.club, {100, 2026}, 40 * 220);
    testkit::synthetic::write_g1_move_person(
        m.writer, m.candidate, {.record_a = 1, .value_262 = 3000, .since = rater_fixture::TODAY});
    testkit::synthetic::G1MoveContractLayout layout;
    layout.contract.state = 3;
    m.writer.write_u64(m.base() + 0x88, m.contract(layout));
    // Fixes the level at 10 for the direct and the adapted call alike, so a difference between
    // them can come from the adapter alone.
    const ScopedEvalContractTeamPerson level([](const reader::MemorySource&, const EvalContext&,
                                                std::uint64_t) { return Ported<std::uint8_t>{10}; });
    // A second readable club, so that changing where the person comes from gives a different
    // answer and not merely a refusal.
    const std::uint64_t other = testkit::synthetic::lay_out_linked_club(m.writer);
    struct Case {
        std::uint64_t from;
        std::uint8_t kind;
        std::int32_t score;
    };
    // Neighbouring cases differ in one argument: the first two in the club, the second and third
    // in the kind, the second and fourth in the score. The last pairs an address that is not laid
    // out with the score -100000.
    const Case cases[] = {{m.club, 7, 0}, {other, 7, 0}, {other, 3, 0}, {other, 7, 500}, {0x10, 7, -100'000}};
    std::vector<std::string> answers;
    for (const Case& c : cases) {
        m.memory.clear_read_log();
        const std::string direct = outcome(person_c262(m.memory, m.move_context(), c.from, c.kind, c.score));
        const std::vector<ReadRecord> direct_reads = m.memory.read_log();
        m.memory.clear_read_log();
        // The size of answers is the index of the running case, since the direct answer is
        // appended after both checks.
        EXPECT_EQ(outcome(hook_person_c262(m.memory, m.move_context(), c.from, c.kind, c.score)), direct)
            << answers.size();
        EXPECT_EQ(m.memory.read_log(), direct_reads) << answers.size();
        answers.push_back(direct);
    }
    // Each argument changes the answer, so that none of them can be dropped or swapped unseen.
    EXPECT_NE(answers[0], answers[1]);
    EXPECT_NE(answers[1], answers[2]);
    EXPECT_NE(answers[1], answers[3]);
}

// The switch table is found relative to the module base, so a call with the right base must read
// it and one with a shifted base must be refused.
TEST(HookJumpTable, UsesTheContextsModuleBase) {
    for (Build build : {Build::Reference, Build::Translated}) {
        ScoreMemory game(build);
        std::array<std::uint64_t, CLUB_SWITCH_ENTRIES> targets{};
        targets.fill(CLUB_SWITCH_FALSE_TARGET);
        // The table starts at id 591, so id 600 is entry 9. The rest keep the false target, which
        // makes 601, the next entry, answer false.
        targets[600 - 591] = CLUB_SWITCH_TRUE_TARGET;
        testkit::synthetic::lay_out_club_switch_table(game.writer, MODULE, game.rvas, targets);
        EXPECT_EQ(outcome(hook_jump_table(game.memory, busy_context(), 600)), "true");
        EXPECT_EQ(outcome(hook_jump_table(game.memory, busy_context(), 601)), "false");
        // 590 lies just below the first id. An index taken without a range check would wrap or
        // point before the table, so false here pins the lower bound.
        EXPECT_EQ(outcome(hook_jump_table(game.memory, busy_context(), 590)), "false");
        EvalContext elsewhere = busy_context();
        // Moves the base to where no table has been written. The refusal text is the same for both
        // builds, although each table is laid out through its own build's offsets.
        elsewhere.module_base = MODULE + 0x1000'0000;
        EXPECT_EQ(outcome(hook_jump_table(game.memory, elsewhere, 600)), "jump table 0x4dd9d70");
    }
}

} // namespace
} // namespace tessary::interest27::native::hook_adapters_test
