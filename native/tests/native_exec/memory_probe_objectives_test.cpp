/*
 * Feeds text "port" lines to the probe and compares the whole text it answers, either "value ..."
 * or "refusal ..." naming the read that failed. Two of the three tests build a World, whose
 * constructor writes a small set of linked objects and keeps their addresses as integers; the
 * tests format those addresses into the request lines and run them against the same layout. The
 * third test needs no World, since its lines must be turned down for their form, with a fixed
 * message. Expected numbers follow from what the constructor writes, so a changed offset or value
 * there has to be matched in the case tables.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the competition entry test and the club teams objectives term, over game
// objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_objectives_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// One world in the reference build: the season switches off, stage kind k ranking 100 + k, level case 10
// scaling by 0.25.
struct World {
    // The addresses below mean something only together with this layout, so each run has to be
    // given the layout of the same World.
    ScriptLayout layout;
    // A competition with its current stage; a team playing it (its +0x30 and +0x50 set, the +0x50 the
    // competition itself) and one playing nothing.
    std::uint64_t competition = 0, stage = 0, playing_team = 0, idle_team = 0;
    // Competitions whose current entry holder is missing, and whose entry's byte +0x566 has bit 7 set.
    std::uint64_t holderless = 0, flagged = 0;
    // A club of IDN level 1000 with no teams, and one without an IDN record.
    std::uint64_t level_club = 0, idn_less_club = 0;
    // A candidate of C +0x260 4000; an objective of stage kind 1 for the ids 7 and 8 with threshold 3.
    std::uint64_t candidate = 0, objective = 0;

    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c353, 0);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c03f70, 0.25F);
        // Entries are four bytes apart and only kinds 0 to 21 are written. Starting at 100 keeps
        // every written rank apart from the 0 expected for a kind past the end, such as 22.
        for (std::uint32_t kind = 0; kind < 22; ++kind)
            w.write_u32(MODULE_BASE + rvas(0x4df0ea4) + 4 * kind, 100 + kind);

        stage = synthetic::lay_out_object(w, 0x800);
        competition = synthetic::lay_out_object(w, 0x200);
        w.write_u64(competition + 0xb0, stage);
        playing_team = synthetic::lay_out_object(w, 0x100);
        w.write_u64(playing_team + 0x30, synthetic::lay_out_object(w, 0x100));
        w.write_u64(playing_team + 0x50, competition);
        // Both of its pointers are set, and +0x50 leads to a different object than the
        // competition. The expected "value false" therefore comes from a mismatch and not from a
        // null pointer.
        idle_team = synthetic::lay_out_object(w, 0x100);
        w.write_u64(idle_team + 0x30, synthetic::lay_out_object(w, 0x100));
        w.write_u64(idle_team + 0x50, synthetic::lay_out_object(w, 0x200));

        // Nothing is written into this object after it is laid out, which is what leaves its entry
        // holder missing.
        holderless = synthetic::lay_out_object(w, 0x200);
        flagged = synthetic::lay_out_g1_competition(w, {.id = 40});
        synthetic::lay_out_g1_competition_entry(w, flagged, 1, -1);

        // With the 0.25 scale written above, level 1000 gives 1000 * 0.25 = 250, the answer
        // expected from club_level.
        level_club =
            synthetic::lay_out_g1_club(w, {.id = 5, .idn = synthetic::lay_out_g1_idn(w, {100, 2026}, 1000)});
        idn_less_club = synthetic::lay_out_g1_club(w, {.id = 6});

        candidate = synthetic::lay_out_object(w, 0x300);
        w.write_u16(candidate + 0x260, 4000);
        // The two ids, the kind at +0x22 and the threshold at +0x23 are what the stage records in
        // the objective cases are set against; changing one here shifts which of them match.
        objective = synthetic::lay_out_object(w, 0x40);
        w.write_u8(objective + 0x22, 1);
        w.write_u8(objective + 0x23, 3);
        w.write_u32(objective + 0x10, 7);
        w.write_u32(objective + 0x14, 8);
    }
};

TEST(MemoryProbeObjectives, AnswersTheCompetitionEntryTestAndItsHelpers) {
    World world;
    // A null competition is an ordinary "value false", while an unreadable team is a refusal. For
    // team_current_competition, the constructor leaves +0x58 of the idle team unwritten, so the
    // given 0x1234 comes back as it was passed.
    const Case cases[] = {
        {"competition_entry: a team playing the competition, one playing nothing, a null competition",
         fmt::format("port competition_entry {0} {1}\nport competition_entry {0} {2}\n"
                     "port competition_entry 0 {1}\n",
                     hex(world.competition), hex(world.playing_team), hex(world.idle_team)),
         "value true\nvalue false\nvalue false\n"},
        {"competition_entry refuses with the read that fails",
         fmt::format("port competition_entry {} {}\n", hex(world.competition), NOWHERE),
         "refusal TEAM +0x30\n"},
        {"team_current_competition: TEAM +0x58, else the TEAM +0x50 given",
         fmt::format("port team_current_competition {} 0x1234\n", hex(world.idle_team)), "value 0x1234\n"},
        {"competition_entry_flag: a missing holder allowed or not, bit 7 set",
         fmt::format("port competition_entry_flag {0} 1\nport competition_entry_flag {0} 0\n"
                     "port competition_entry_flag {1} 1\n",
                     hex(world.holderless), hex(world.flagged)),
         "value 2\nrefusal comp entry\nvalue 0\n"},
    };
    for (const Case& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeObjectives, AnswersTheObjectiveTermsRoutines) {
    World world;
    // The two ctx lines differ only in the last field, the club level. Each has to stand before
    // the port line it applies to, and the second takes over from the first within one run.
    const std::string ctx_level_4 =
        fmt::format("ctx {:#x} {:#x} 0 200 2026 0 0 4\n", world.candidate, world.level_club);
    const std::string ctx_level_5 =
        fmt::format("ctx {:#x} {:#x} 0 200 2026 0 0 5\n", world.candidate, world.level_club);
    // In a stage record the fourth field is the position, the fifth the kind and the sixth the
    // target. Against an objective of kind 1 (rank 101), kind 0 (rank 100) gives 6000 and kind 2
    // (rank 102) gives -10000. Position 2 is under the threshold 3, so the answer is false. With
    // id 6 the ids no longer match and the ranks are equal, so only the target decides: 3 gives
    // false, 4 gives true.
    const Case cases[] = {
        {"club_level: the IDN level by case 10; no IDN record",
         fmt::format("port club_level {}\nport club_level {}\n", hex(world.level_club),
                     hex(world.idn_less_club)),
         "value 250\nrefusal CLUB +0x100 null\n"},
        {"stage_rank_compare: lower, equal, higher; kind 22 ranks 0",
         "port stage_rank_compare 5 4\nport stage_rank_compare 5 5\nport stage_rank_compare 5 6\n"
         "port stage_rank_compare 5 22\n",
         "value 0\nvalue 1\nvalue 2\nvalue 0\n"},
        {"objective_matches_stage: the ids of kind 1",
         fmt::format("port objective_matches_stage {0} 7,8,0,3,1,-1\nport objective_matches_stage {0} "
                     "7,9,0,3,1,-1\n",
                     hex(world.objective)),
         "value true\nvalue false\n"},
        {"objective_stage_bonus: clamped at 6000 and -10000; a position below the threshold; equal ranks of "
         "an unmatched stage by the target",
         fmt::format("port objective_stage_bonus {0} {1} 7,8,0,3,0,-1\n"
                     "port objective_stage_bonus {0} {1} 7,8,0,3,2,-1\n"
                     "port objective_stage_bonus {0} {1} 7,8,0,2,0,-1\n"
                     "port objective_stage_bonus {0} {1} 6,8,0x50,3,1,3\n"
                     "port objective_stage_bonus {0} {1} 6,8,0x50,3,1,4\n",
                     hex(world.candidate), hex(world.objective)),
         "value true 6000\nvalue true -10000\nvalue false 0\nvalue false 0\nvalue true 6000\n"},
        {"club_teams_objectives_entry: the ctx line's club level 4 leaves the score; at 5 the term reads the "
         "candidate",
         ctx_level_4 + "port club_teams_objectives_entry 7\n" + ctx_level_5 +
             "port club_teams_objectives_entry 7\n",
         "value 7\nrefusal person vbtable[4]\n"},
    };
    for (const Case& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeObjectives, RefusesMalformedLines) {
    // The out-of-range values sit one past the limit: 2 for a 0 or 1 flag, 128 and -129 for signed
    // byte fields. The addresses are never laid out here, as the expected messages concern the
    // line's form and not memory.
    const BadLine cases[] = {
        {"port competition_entry 0x1000", "competition_entry needs a team"},
        {"port competition_entry_flag 0x1000 2", "an allow-missing flag is out of range (2)"},
        {"port objective_stage_bonus 0x1000 0x2000 1,2,3",
         "a stage record is 6 fields joined by commas, not 3 (1,2,3)"},
        {"port objective_stage_bonus 0x1000 0x2000 1,2,3,128,0,0", "a position is out of range (128)"},
        {"port objective_matches_stage 0x1000 1,2,3,4,5,-129", "a target is out of range (-129)"},
        {"port stage_rank_compare 5", "stage_rank_compare needs a second stage kind"},
        {"port club_level", "club_level needs a club"},
    };
    // The well-formed line passed along needs no laid-out objects: kinds 22 and 23 both lie past
    // the rank table, so both rank 0 and compare equal, which is value 1.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port stage_rank_compare 22 23", "value 1\n");
}

} // namespace

} // namespace memory_probe_objectives_test
