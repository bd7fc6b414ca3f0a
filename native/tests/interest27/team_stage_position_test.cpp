/*
 * Checks ported stage and objective routines against a synthetic memory image. A test lays out
 * objects, calls a routine and compares the result, turned into text, with an expected string, so
 * values and refusals share one column. PositionMemory owns the image and two competitions;
 * table() has to run before an objective or an id can be resolved to them. rule_stage and
 * team_stage build larger object graphs in that image. The table-driven tests make a new image per
 * row, and rows hold indices or placeholder words where an address is known only after layout.
 */
#include "interest27/native/team_stage_position.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/build_profile.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::team_stage_position_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

// Competition ids of the table's main array: index 0 and 1.
constexpr std::uint32_t FIRST_ID = 0x19000000;
// An id is the tag 0x19000000 plus an index, so 0x19000005 means index 5, past the two
// competitions laid out here. Ids that begin with 0x18 test the tag, not the index.
constexpr std::uint32_t SECOND_ID = 0x19000001;

// Ported<void> carries no value to print, so success becomes a fixed word and failure the error's
// own text. A case table can then expect either in the same column.
std::string done(const Ported<void>& result) {
    return result ? "done" : std::string(result.error().text());
}

struct PositionMemory : ScoreMemory {
    explicit PositionMemory(Build build) : ScoreMemory(build) {}

    // These initialisers run after the base constructor, so writer is ready for them. Both
    // competitions are laid out with the same arguments; tests tell them apart by their place in
    // the table and by the fields they write afterwards.
    std::uint64_t competition = synthetic::lay_out_position_competition(writer, 1, 0);
    std::uint64_t other_competition = synthetic::lay_out_position_competition(writer, 1, 0);

    // The position in `main` decides the id: competition answers to FIRST_ID and other_competition
    // to SECOND_ID. Swapping the two would turn the id tests round. The second list stays empty,
    // so an index above 1 resolves to nothing.
    void table() {
        const std::vector<std::uint64_t> main = {competition, other_competition};
        synthetic::write_competition_table(writer, MODULE, rvas, main, {}, 0);
    }
    std::uint64_t objective(const synthetic::VisionObjectiveLayout& layout) {
        return synthetic::lay_out_vision_objective(writer, MODULE, rvas, layout);
    }
    std::uint64_t list(const std::vector<std::uint64_t>& objectives) {
        return synthetic::lay_out_pointer_vector(writer, objectives);
    }
};

TEST(VisionBestObjective, TakesTheSmallestOrderByteAndTheEarliestDateAt7) {
    using Objective = synthetic::VisionObjectiveLayout;
    struct Case {
        const char* name;
        std::vector<Objective> objectives;
        // An index into `objectives`, because addresses exist only after layout. An empty value
        // expects the null address, printed as 0x0.
        std::optional<std::size_t> best;
    };
    // Normally the smaller order byte wins and a tie keeps the earlier entry. Once the objective
    // held has order byte 7, dates decide instead: order 9 in 2025 beats order 7 in 2026, and
    // order 2 in 2026 loses to order 7 in 2025. Upper bits of the day word do not count, so 0x8000
    // | 50 compares as day 50 and beats day 100, while 0x4000 | 100 is a tie with day 100.
    const std::vector<Case> cases = {
        {"the smallest order byte", {{.order = 5}, {.order = 3}, {.order = 4}}, 1},
        {"an equal order byte keeps the first", {{.order = 3}, {.order = 3}}, 0},
        {"an order byte below 2 never counts", {{.order = 1}}, std::nullopt},
        {"at 7 an earlier year wins", {{.year = 2026, .order = 7}, {.year = 2025, .order = 9}}, 1},
        {"at 7 a later year loses",
         {{.day = 300, .year = 2025, .order = 7}, {.day = 1, .year = 2026, .order = 2}},
         0},
        {"at 7 the smaller day of the year wins",
         {{.day = 100, .year = 2025, .order = 7}, {.day = 0x8000 | 50, .year = 2025, .order = 7}},
         1},
        {"at 7 an equal day keeps the first",
         {{.day = 100, .year = 2025, .order = 7}, {.day = 0x4000 | 100, .year = 2025, .order = 3}},
         0},
        {"types 9 to 14 and 33 are skipped", {{.type = 9}, {.type = 14}, {.type = 33}}, std::nullopt},
        {"types 17 and 39 are skipped", {{.type = 17}, {.type = 39}}, std::nullopt},
        {"+0x39 not 0 or +0x38 not 1 skip", {{.byte_38 = 0}, {.byte_39 = 1}}, std::nullopt},
        {"type 1 of a competition with +0xf8 at most 1", {{.type = 1}}, 0},
        {"another competition of type 4 is skipped", {{.competition_id = SECOND_ID}}, std::nullopt},
        {"an unknown competition id", {{.competition_id = 0x18000000}}, std::nullopt},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A new image per row and build keeps the objects and field writes of one row from
            // reaching the next.
            PositionMemory m(build);
            m.table();
            std::vector<std::uint64_t> laid;
            // Taken by value because the next line may change it, while the case table is const
            // and is used again for the following build.
            for (Objective objective : c.objectives) {
                // An id of 0 marks a row that is not about competitions and gets FIRST_ID. Rows
                // that test the id set their own, which is kept.
                if (objective.competition_id == 0) objective.competition_id = FIRST_ID;
                laid.push_back(m.objective(objective));
            }
            const std::uint64_t team = m.object(0x100);
            const std::string expected = c.best ? hex(laid[*c.best]) : "0x0";
            EXPECT_EQ(outcome(vision_best_objective(m.memory, MODULE, m.list(laid), team, m.competition)),
                      expected);
        }
    }
}

TEST(VisionBestObjective, Type1NeedsACompetitionWithItsFieldsSet) {
    PositionMemory m(Build::Reference);
    m.table();
    // The table above accepts a type 1 objective while +0xf8 is at most 1. The value 2 is the
    // first one past that limit, and the same kind of objective now yields the null address.
    m.writer.write_u8(m.competition + 0xf8, 2);
    const std::uint64_t objective = m.objective({.competition_id = FIRST_ID, .type = 1});
    EXPECT_EQ(outcome(vision_best_objective(m.memory, MODULE, m.list({objective}), 0, m.competition)), "0x0");
    // A raw address takes the place of a laid-out list here. The expected text is an error label
    // and not 0x0, so a list that cannot be read stays distinct from a list without a usable
    // objective.
    EXPECT_EQ(outcome(vision_best_objective(m.memory, MODULE, 0x7000, 0, m.competition)),
              "vision objectives");
}

TEST(ObjectiveTeamCompetition, AsksTheTeamsCompetitionForAPlainCompetitionOfTheListedKinds) {
    struct Case {
        const char* name;
        std::uint32_t id;
        // Written as a full 64-bit word below, so the test depends on the whole field at +0x60
        // being zero or not.
        std::uint64_t byte_60;
        std::uint8_t kind;
        bool team_in_competition;
        std::string expected;
    };
    // Each later row differs from the first in a single field, so a "false" can be traced to that
    // field alone. Kind 22 is the one change that keeps the answer "true".
    const std::vector<Case> cases = {
        {"kind 2", SECOND_ID, 0, 2, true, "true"},
        {"kind 22", SECOND_ID, 0, 22, true, "true"},
        {"kind 3", SECOND_ID, 0, 3, true, "false"},
        {"a competition with +0x60", SECOND_ID, 1, 2, true, "false"},
        {"a team of another competition", SECOND_ID, 0, 2, false, "false"},
        {"an id of another tag", 0x18000001, 0, 2, true, "false"},
        {"the index 0x7fffff", 0x197fffff, 0, 2, true, "false"},
        {"an index past both arrays", 0x19000005, 0, 2, true, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionMemory m(Build::Reference);
        m.table();
        // SECOND_ID resolves to other_competition, so the kind and +0x60 under test belong there.
        // In the rows whose id does not resolve, these fields still hold accepted values and
        // cannot be the reason for "false".
        m.writer.write_u64(m.other_competition + 0x60, c.byte_60);
        m.writer.write_u8(m.other_competition + 0xf8, c.kind);
        const std::uint64_t team = m.object(0x100);
        m.writer.write_u64(team + 0x30, m.object(0x10));
        // The call below passes m.competition as its last argument, so the team's +0x50 has to
        // hold that same address for "true". The id only selects the competition whose kind and
        // +0x60 are examined.
        m.writer.write_u64(team + 0x50, c.team_in_competition ? m.competition : m.other_competition);
        EXPECT_EQ(outcome(objective_team_competition(m.memory, MODULE, c.id, team, m.competition)),
                  c.expected);
    }
}

// A stage whose first league sub-stage names `named` in its first kind-2 settings rule.
struct RuleStage {
    std::uint64_t stage = 0;
    std::uint64_t settings = 0;
};
// Built from the inside out, rule, settings, sub-stage, then stage, because each layer stores the
// address of the one before it.
RuleStage rule_stage(PositionMemory& m, std::uint64_t named, std::uint8_t byte_39, std::uint64_t children) {
    const std::uint64_t rule = synthetic::lay_out_settings_rule(
        m.writer, MODULE, m.rvas, {synthetic::settings_rule_class(2), named, 0, 0});
    const std::vector<std::uint64_t> rules = {rule};
    const std::uint64_t settings = synthetic::lay_out_league_settings(m.writer, rules);
    // Written after the settings are laid out, so that the layout cannot overwrite the flag the
    // caller chose.
    m.writer.write_u8(settings + 0x39, byte_39);
    synthetic::PositionStageLayout layout;
    // The leading null entry has to be passed over to reach the league sub-stage; a routine that
    // looked only at the first entry would not find the rule.
    layout.sub_stages = {0, synthetic::lay_out_league_sub_stage(m.writer, MODULE, m.rvas, {settings, 0, {}})};
    layout.children = children;
    return {synthetic::lay_out_position_stage(m.writer, MODULE, m.rvas, layout), settings};
}

TEST(StageRuleCompetition, AnswersTheFirstLeagueSubStagesRuleCompetition) {
    struct Case {
        const char* name;
        std::uint8_t byte_39;
        std::uint64_t children;
        std::uint64_t pointer_4f8;
        std::string expected;
    };
    // A set settings flag is enough even with children, and a clear flag is accepted only without
    // children. A non-zero +0x4f8 stops the routine even when both conditions hold, which is why
    // the last row has the flag set and no children.
    const std::vector<Case> cases = {
        {"settings flagged", 1, 1, 0, "named"},
        {"no flag and no children", 0, 0, 0, "named"},
        {"no flag with children", 0, 1, 0, "0x12b25f0: 0x12b269e"},
        {"a stage with +0x4f8", 1, 0, 0x10, "0x12b25f0: 0x12b2612"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PositionMemory m(build);
            const RuleStage laid = rule_stage(m, m.competition, c.byte_39, c.children);
            m.writer.write_u64(laid.stage + 0x4f8, c.pointer_4f8);
            // The table cannot hold the competition's address, which differs per image, so the
            // word "named" stands for it until the image exists.
            const std::string expected = c.expected == "named" ? hex(m.competition) : c.expected;
            EXPECT_EQ(outcome(stage_rule_competition(m.memory, MODULE, laid.stage)), expected);
        }
    }
    PositionMemory m(Build::Reference);
    synthetic::PositionStageLayout empty;
    // With nothing but a null entry the search ends without a league sub-stage. That gives an
    // error text of its own, not a null competition.
    empty.sub_stages = {0};
    EXPECT_EQ(outcome(stage_rule_competition(
                  m.memory, MODULE, synthetic::lay_out_position_stage(m.writer, MODULE, m.rvas, empty))),
              "0x12b25f0: 0x12b2841");
    // The override at 0x2c0 gives this sub-stage a vtable the routine does not recognise. It must
    // report the class instead of treating the entry as a league sub-stage or skipping it.
    const std::uint64_t other =
        synthetic::lay_out_league_sub_stage(m.writer, MODULE, m.rvas, {0, 0, {{0x2c0, 0x6f8aa0}}});
    synthetic::PositionStageLayout flagless;
    flagless.sub_stages = {other};
    EXPECT_EQ(outcome(stage_rule_competition(
                  m.memory, MODULE, synthetic::lay_out_position_stage(m.writer, MODULE, m.rvas, flagless))),
              "sub-stage vt+0x2c0/0x2b8/0x2d0: untranscribed class");
}

TEST(ObjectiveStageCompetition, ComparesTheRuleCompetitionOfTheNamedStage) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        PositionMemory m(build);
        m.table();
        // The rule names m.competition although the stage hangs off other_competition. The two
        // answers below therefore show that the argument is compared with the rule's competition,
        // not with the one the id resolves to.
        const RuleStage laid = rule_stage(m, m.competition, 1, 0);
        m.writer.write_u64(m.other_competition + 0xb0, laid.stage);
        EXPECT_EQ(outcome(objective_stage_competition(m.memory, MODULE, SECOND_ID, m.competition)), "true");
        EXPECT_EQ(outcome(objective_stage_competition(m.memory, MODULE, SECOND_ID, m.other_competition)),
                  "false");
        // A competition without its stage.
        EXPECT_EQ(outcome(objective_stage_competition(m.memory, MODULE, FIRST_ID, m.competition)), "false");
    }
}

// A stage whose position routine leaves the record as it is given (no cached slot at the index), a team
// of a club outside club links with the stage's statistics counting the team, and the globals the last
// steps check.
struct TeamStage {
    std::uint64_t stage = 0;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
};
// The defaults are the slot values the checks accept. Passing UNKNOWN_RVA for one of them makes
// exactly that check fail once it is reached.
TeamStage team_stage(PositionMemory& m, std::uint64_t slot_318 = 0xe507c0,
                     std::uint64_t slot_320 = 0xe50810) {
    TeamStage laid;
    laid.team = m.object(0x100);
    laid.club = m.object(0x200);
    m.writer.write_u64(laid.team + 0x30, laid.club);
    m.writer.write_u8(laid.club + 0x163, 0x10);
    const std::uint64_t own = m.object(0x20);
    m.writer.write_u8(own + 8, 3);
    m.writer.write_u8(own + 9, 3);
    m.writer.write_u8(own + 0xa, 3);
    m.writer.write_u8(own + 0x10, 0xff);
    // The team's entry, the stage and its statistics carry the same competition, and the entry and
    // the statistics share the value 4. Change them together, or the team may no longer be
    // counted.
    const std::vector<synthetic::TeamCompetitionEntry> table = {{m.competition, own, 4}};
    synthetic::lay_out_team_competition_table(m.writer, laid.team, table);
    synthetic::PositionStageLayout layout;
    layout.cache = {{.count = 20, .slots = {}}};
    layout.competition = m.competition;
    layout.stats = synthetic::lay_out_stage_stats(m.writer, m.competition, 4);
    laid.stage = synthetic::lay_out_position_stage(m.writer, MODULE, m.rvas, layout);
    const std::uint64_t state = m.object(0x20);
    // The first word of the object is its vtable pointer, and the object is reached through the
    // global that the expected error texts name. Replacing one slot here changes what the later
    // checks see without touching the stage.
    m.writer.write_u64(state, m.vtable({{0x318, slot_318}, {0x320, slot_320}}));
    m.global_u64(0x58262c0, state);
    m.global_u64(0x581f5c8, m.kind_object(0x78, 0x1bcc510));
    return laid;
}

TEST(StageTeamPosition, GivesKind15ItsFirstIdOnlyWithoutIds) {
    struct Case {
        const char* name;
        std::uint32_t first_id;
        std::uint32_t second_id;
        std::string expected;
        std::uint32_t expected_first_id;
    };
    // Only 0xffffffff means "no id", so a second id of 0 already counts as one and is refused.
    // With neither id set, kind 15 receives 111 as its first id.
    const std::vector<Case> cases = {
        {"no ids", 0xffffffff, 0xffffffff, "done", 111},
        {"a first id", 7, 0xffffffff, "0x21bb670: kind 0xf with ids (0x21bb70a)", 7},
        {"a second id", 0xffffffff, 0, "0x21bb670: kind 0xf with ids (0x21bb70a)", 0xffffffff},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PositionMemory m(build);
            const TeamStage laid = team_stage(m);
            StagePosition record;
            record.kind = 15;
            record.first_id = c.first_id;
            record.second_id = c.second_id;
            EXPECT_EQ(done(stage_team_position(m.memory, MODULE, laid.stage, 4, record, 0xff, laid.team, 20)),
                      c.expected);
            // The record is changed in place. This also runs after a refusal, where the first id
            // must still be the value handed in.
            EXPECT_EQ(record.first_id, c.expected_first_id);
            EXPECT_EQ(int{record.kind}, 15);
        }
    }
}

TEST(StageTeamPosition, ChecksTheObjectiveStatesSlotsWhereItsModeReachesThem) {
    struct Case {
        const char* name;
        std::uint64_t slot_318;
        std::uint64_t slot_320;
        std::uint16_t mode;
        std::string expected;
    };
    // An unknown slot acts as a probe: it causes an error only if the routine reads it. Mode 2
    // reaches 0x318, mode 20 does not and still ends in "done", and modes 15 and 20 both reach
    // 0x320.
    const std::vector<Case> cases = {
        {"both known, mode 2", 0xe507c0, 0xe50810, 2, "done"},
        {"slot 0x318, mode 2", UNKNOWN_RVA, 0xe50810, 2, "G 0x58262c0 vt+0x318: untranscribed class"},
        {"slot 0x318 unread in mode 20", UNKNOWN_RVA, 0xe50810, 20, "done"},
        {"slot 0x320, mode 20", 0xe507c0, UNKNOWN_RVA, 20, "G 0x58262c0 vt+0x320: untranscribed class"},
        {"slot 0x320, mode 15", 0xe507c0, UNKNOWN_RVA, 15, "G 0x58262c0 vt+0x320: untranscribed class"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PositionMemory m(build);
            const TeamStage laid = team_stage(m, c.slot_318, c.slot_320);
            StagePosition record;
            // A kind other than 15 keeps the call clear of the id handling tested above, so it
            // goes on to the slot checks.
            record.kind = 5;
            EXPECT_EQ(
                done(stage_team_position(m.memory, MODULE, laid.stage, 4, record, 0xff, laid.team, c.mode)),
                c.expected);
        }
    }
}

TEST(ClubVisionObjectiveCheck, RefusesAnOpenEditSessionAndNotesTheFirstUnknownItem) {
    struct Case {
        const char* name;
        std::uint64_t slot_698;
        std::vector<std::uint64_t> first_items;
        std::vector<std::uint64_t> second_items;
        std::string expected;
    };
    // The plain manager holds the same item that counts as an edit session in the third row, yet
    // passes, so its items do not matter. For 0xf706a0 both lists are walked to the end, and a 0
    // entry is accepted. In the fourth row the unknown item comes before the session item and its
    // error is the one returned, so order matters.
    const std::vector<Case> cases = {
        {"a plain manager", 0x5ff810, {0x1d5c890}, {}, "done"},
        {"items of kinds 1 to 13", 0xf706a0, {0x1e79660, 0, 0x3c11f30, 0x2b91b40}, {0x2f35f80}, "done"},
        {"an edit session last in the second list",
         0xf706a0,
         {0x1e79660},
         {0x2b91b40, 0x1d5c890},
         "manager item: club vision edit session open (vt+0x20 not transcribed)"},
        {"an unknown item", 0xf706a0, {UNKNOWN_RVA, 0x1d5c890}, {}, "manager item vt+8: untranscribed class"},
        {"another manager class", UNKNOWN_RVA, {}, {}, "TEAM +0x80 vt+0x698: untranscribed class"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PositionMemory m(build);
            const TeamStage laid = team_stage(m);
            synthetic::TeamManagerLayout manager;
            manager.slot_698 = c.slot_698;
            manager.vtordisp = -8;
            manager.first_items = c.first_items;
            manager.second_items = c.second_items;
            // The manager hangs off the team's +0x80, the field named in the expected text for an
            // unknown manager class. The write needs the team that team_stage has just made.
            m.writer.write_u64(laid.team + 0x80,
                               synthetic::lay_out_team_manager(m.writer, MODULE, m.rvas, manager));
            StagePosition record;
            EXPECT_EQ(done(club_vision_objective_check(m.memory, MODULE, laid.team, laid.club, laid.stage,
                                                       record, -1)),
                      c.expected);
            // The thread keeps the first target it could not place.
            if (c.expected == "manager item vt+8: untranscribed class") {
                EXPECT_TRUE(target_diagnostics_slot()->set);
            }
        }
    }
}

} // namespace
} // namespace tessary::interest27::native::team_stage_position_test
