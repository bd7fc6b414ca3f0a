/*
 * Checks stage-position answers by running port lines over one prepared world and comparing the
 * output text. World builds three separate settings: a bare stage, a club with two teams and a
 * sub-stage row, and a league sub-stage with position settings. The first two tests put the
 * addresses of these objects into scripts, so expected answers depend on the values laid out
 * there. The last test needs no World and pairs malformed lines with their error messages.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the stage-position routines, over stages, sub-stages, settings, teams and clubs
// that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_settings_test {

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

// The default record, as a port line's argument and as an answer.
const std::string DEFAULT_RECORD = "4294967295,4294967295,0,65535,255,-1,255";

// One world for every routine, in the reference build.
struct World {
    ScriptLayout layout;
    synthetic::BuildRvas rvas = synthetic::reference_rvas();

    // A stage without sub-stages; kind 1 leads to the team check, kind 2 to the first sub-stage's case,
    // kind 10 to the case that is not carried out.
    std::uint64_t empty_stage = 0;
    // A team of id 7 second in its club's list after another team, and its row in a league sub-stage.
    std::uint64_t team = 0, other_team = 0, sub_stage = 0, row = 0;
    // A league sub-stage of 20 places with 3 at the bottom, whose stage above the switch answers true for.
    std::uint64_t league = 0;

    // Objects are laid out before whatever points at them: the club before its teams, the teams
    // before the list and the rows, and the settings and upper stage before the league sub-stage.
    // Changing that order would store zero addresses.
    World() {
        synthetic::GameWriter& w = layout.writer();
        // Each pair ties a kind to a code address. The address for kind 10 comes back in the
        // refusal text that the refinement test expects.
        synthetic::lay_out_position_kind_table(w, MODULE_BASE, rvas,
                                               {{1, 0x13d5e20}, {2, 0x13d5e2e}, {10, 0x13d5ef8}});
        empty_stage = synthetic::lay_out_refined_stage(w, {});

        const std::uint64_t club = synthetic::lay_out_g1_club(w, {});
        team = synthetic::lay_out_g1_team(w, {.id = 7, .byte_28 = 1, .club = club});
        other_team = synthetic::lay_out_g1_team(w, {.id = 9, .club = club});
        // Room for two 8-byte pointers. The other team goes first, so the team under test is not
        // simply the first entry of its club's list.
        const std::uint64_t teams = w.allocate(16);
        w.write_u64(teams, other_team);
        w.write_u64(teams + 8, team);
        synthetic::write_vector_bounds(w, club + 0x18, teams, teams + 16);
        sub_stage = synthetic::lay_out_league_sub_stage(w, MODULE_BASE, rvas,
                                                        {.slots = synthetic::league_stage_position_slots()});
        const std::vector<synthetic::SubStageRowLayout> rows = {{.team = 0}, {.team = team}};
        // Keeps the address of the second row, the one that carries the team. The first row has
        // team 0, so a lookup that just returned the first row would give a different address.
        row = synthetic::write_sub_stage_rows(w, sub_stage, rows)[1];

        // Must contain the kind given to the upper stage below, which is also 3; otherwise the
        // switch would not answer true for the league's stage.
        const std::uint8_t true_kinds[] = {3};
        synthetic::lay_out_stage_kind_table(w, MODULE_BASE, rvas, true_kinds);
        synthetic::write_global_f64(w, MODULE_BASE, rvas, 0x4d90660, 0.0);
        const std::uint64_t settings = synthetic::lay_out_league_settings(w, {});
        // With 20 places counted from 0 and 3 at the bottom, the bottom places are 17 to 19. The
        // position test uses index 17 as the first of them and 20 as the first index past the end.
        synthetic::write_settings_position(w, settings, {.flags_7b = 4, .places = 20, .count_97 = 3});
        const std::uint64_t upper = synthetic::lay_out_upper_stage(w, {.kind = 3});
        league = synthetic::lay_out_league_sub_stage(
            w, MODULE_BASE, rvas,
            {.settings = settings,
             .competition = synthetic::lay_out_stage_competition(w, upper),
             .slots = synthetic::league_stage_position_slots()});
    }
};

// In a record the fifth field is the kind and the sixth the position. Kind 2 becomes 12 and keeps
// position 3; kind 1 with team 0 becomes kind 11 at position 1, the same change that
// team_club_link_check makes for team 0. The default record, of kind 255, comes back unchanged.
// For sub_stage_team_row, a team without a row answers 0x0, while an unreadable sub-stage is
// refused.
TEST(MemoryProbeSettings, PortLinesAnswerTheKindRefinement) {
    World world;
    const std::string stage = hex(world.empty_stage);
    const Case cases[] = {
        {"position_kind_refinement: the record, the stage and the team",
         fmt::format("port position_kind_refinement 4294967295,4294967295,0,65535,2,3,255 {0} 0\n"
                     "port position_kind_refinement 117,5,0x40,1,1,-1,7 {0} 0\n"
                     "port position_kind_refinement 4294967295,4294967295,0,65535,10,3,255 {0} 0\n"
                     "port position_kind_refinement {1} {0} 0\n",
                     stage, DEFAULT_RECORD),
         "value 4294967295 4294967295 0x0 65535 12 3 255\nvalue 117 5 0x40 1 11 1 7\n"
         "refusal 0x13d5df0: kind 10 refinement (0x13d5ef8)\nvalue 4294967295 4294967295 0x0 65535 255 -1 "
         "255\n"},
        {"team_club_link_check: the team and the record",
         fmt::format(
             "port team_club_link_check {} 1,2,0,1,4,0,255\nport team_club_link_check 0 1,2,0,1,4,0,255\n",
             hex(world.team)),
         "refusal 0x12bc280: 0x12bc2b4\nvalue 1 2 0x0 1 11 1 255\n"},
        {"sub_stage_team_row: the sub-stage and the team",
         fmt::format("port sub_stage_team_row {0} {1}\nport sub_stage_team_row {0} {2}\n"
                     "port sub_stage_team_row {3} {1}\n",
                     hex(world.sub_stage), hex(world.team), hex(world.other_team), NOWHERE),
         fmt::format("value {}\nvalue 0x0\nrefusal sub-stage vt+0x3a0: untranscribed class\n",
                     hex(world.row))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// The last two arguments say whether a record and a count are handed in; one not handed in prints
// as none. Index 17 gives kind 5 and index 4 gives kind 11, both with the index as position.
// Indexes 20 and -1 answer 0 and a default record, yet -1 still reports the count of 20. The other
// sub-stage was laid out without settings, so its line is refused.
TEST(MemoryProbeSettings, PortLinesAnswerTheSettingsPosition) {
    World world;
    const Case cases[] = {
        {"league_stage_settings_position: the league stage, the index and what is handed in",
         fmt::format(
             "port league_stage_settings_position {0} 17 1 1\nport league_stage_settings_position {0} 4 1 0\n"
             "port league_stage_settings_position {0} 3 0 1\nport league_stage_settings_position {0} 20 1 "
             "0\nport league_stage_settings_position {0} -1 1 1\n"
             "port league_stage_settings_position {1} 3 1 0\n",
             hex(world.league), hex(world.sub_stage)),
         "value 1 4294967295 4294967295 0x0 1 5 17 255 20\nvalue 1 4294967295 4294967295 0x0 1 11 4 255 "
         "none\n"
         "value 1 none 20\nvalue 0 4294967295 4294967295 0x0 65535 255 -1 255 none\n"
         "value 0 4294967295 4294967295 0x0 65535 255 -1 255 20\nrefusal settings +0x1b8\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeSettings, MalformedArgumentsEndTheRun) {
    // The range cases sit beyond what the fields hold: positions 200 and 128 do not fit a signed
    // byte, 256 does not fit an unsigned one, and a flag is 0 or 1. A line that is too short is
    // reported by the first argument it lacks.
    const BadLine cases[] = {
        {"port position_kind_refinement 1,2,3 0 0",
         "a stage position record is 7 fields joined by commas, not 3 (1,2,3)"},
        {"port position_kind_refinement 1,2,0,1,4,200,255 0 0", "a position is out of range (200)"},
        {"port position_kind_refinement 1,2,0,1,256,0,255 0 0", "a kind is out of range (256)"},
        {"port position_kind_refinement 1,2,0,1,4,0,255 0", "position_kind_refinement needs a team"},
        {"port team_club_link_check 0", "team_club_link_check needs a stage position record"},
        {"port sub_stage_team_row 0x1000", "sub_stage_team_row needs a team"},
        {"port league_stage_settings_position 0x1000 128 1 1", "a position index is out of range (128)"},
        {"port league_stage_settings_position 0x1000 1 2 1", "a record flag is out of range (2)"},
        {"port league_stage_settings_position 0x1000 1 1",
         "league_stage_settings_position needs a count flag"},
    };
    // The companion line shows that a sub-stage of 0 is answered with a refusal.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port sub_stage_team_row 0 0",
                        "refusal sub-stage vt+0x3a0: untranscribed class\n");
}

} // namespace

} // namespace memory_probe_settings_test
