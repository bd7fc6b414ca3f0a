/*
 * Runs scripts of port lines against a synthetic stage, team and competition and compares the
 * printed answers exactly. World writes the game objects into a ScriptLayout once per test, and
 * the two routine tests hand that layout to expect_answers together with the lines to run and the
 * text they must print. A refusal counts as a normal answer there, whereas a malformed line goes
 * through expect_bad_line with the error it must give. Objects have to be laid out first, because
 * their addresses are formatted into the port lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for a league stage's position records and a team's stage position, over stages,
// teams and the competition table that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_stage_position_test {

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

// The seven fields printed for place 1, which the World leaves unfilled. The unset ids show as 32
// bits of ones, so a reader must not take 4294967295 for a real id.
const std::string DEFAULT_RECORD = "4294967295 4294967295 0x0 65535 255 -1 255";

// One world for every routine, in the reference build.
struct World {
    ScriptLayout layout;
    synthetic::BuildRvas rvas = synthetic::reference_rvas();

    // A stage of 20 places whose cache holds the record of place 0 only; a team without a club.
    std::uint64_t stage = 0, team = 0, competition = 0;

    // The order matters at the end: the competition needs its address before the table that lists
    // it can be written.
    World() {
        synthetic::GameWriter& w = layout.writer();
        // Every kind's case of the refinement leaves the record as it is.
        synthetic::lay_out_position_kind_table(w, MODULE_BASE, rvas, {});
        // One cache entry counts 20 places but fills one slot, so place 0 answers id 7 and kind 2
        // while place 1 answers DEFAULT_RECORD.
        synthetic::PositionStageLayout laid;
        synthetic::CachedSlotLayout place_0;
        place_0.first_id = 7;
        place_0.kind = 2;
        laid.cache = {{.count = 20, .slots = {place_0}}};
        stage = synthetic::lay_out_position_stage(w, MODULE_BASE, rvas, laid);
        team = synthetic::lay_out_object(w, 0x100);
        competition = synthetic::lay_out_position_competition(w, 1, 0);
        const std::vector<std::uint64_t> main = {competition};
        synthetic::write_competition_table(w, MODULE_BASE, rvas, main, {}, 0);
    }
};

TEST(MemoryProbeStagePosition, PortLinesAnswerTheCacheAndThePositionRoutines) {
    World world;
    const std::string stage = hex(world.stage);
    // The last two arguments of stage_cache_slot choose whether the record and the count are
    // printed: "1 0" on place 1 gives the record and "none", "0 1" on place -1 gives "none" and
    // 20. The count routine answers 20 for a last byte of 255 and refuses 254.
    const Case cases[] = {
        {"stage_cache_slot: the stage, the index and what is handed in",
         fmt::format("port stage_cache_slot {0} 0 1 1\nport stage_cache_slot {0} 1 1 0\n"
                     "port stage_cache_slot {0} -1 0 1\nport stage_cache_slot {1} 0 1 0\n",
                     stage, NOWHERE),
         fmt::format("value 1 7 4294967295 0x0 65535 2 0 255 20\nvalue 0 {} none\nvalue 1 none 20\n"
                     "refusal stage cache\n",
                     DEFAULT_RECORD)},
        {"stage_position_record and stage_position_count",
         fmt::format(
             "port stage_position_record {0} 0 1 0 255 0\nport stage_position_record {0} 3 0 0 255 0\n"
             "port stage_position_count {0} 0 4294967295,4294967295,0,65535,255,-1,255 255 0\n"
             "port stage_position_count {0} 0 4294967295,4294967295,0,65535,255,-1,255 254 0\n",
             stage),
         "value 1 7 4294967295 0x0 65535 2 0 255 none\nrefusal 0x12a93a0: diagnostic (0x12a93d1)\n"
         "value 20 7 4294967295 0x0 65535 2 0 255\nrefusal 0x12a69b0: A5 byte != 0xff (0x12a69e3)\n"},
        {"team_stage_stats and team_manager_slot_check",
         fmt::format("port team_stage_stats {0} {1}\nport team_manager_slot_check {1}\n"
                     "port team_manager_slot_check {2}\n",
                     stage, hex(world.team), NOWHERE),
         "value 0x0\nvalue passed\nrefusal TEAM +0x80\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeStagePosition, PortLinesAnswerTheTeamStagePositionAndTheCompetitionLookup) {
    World world;
    // Kind 15 without ids turns the first field from 4294967295 into 111, and the same record with
    // id 7 is refused. The competition answers to 0x19000000 alone; the neighbouring id 0x19000001
    // gives 0x0, not an error.
    const Case cases[] = {
        {"stage_team_position: kind 15 without and with ids, for a team without a club",
         fmt::format("port stage_team_position {0} 5 4294967295,4294967295,0,65535,15,-1,255 255 {1} 20\n"
                     "port stage_team_position {0} 5 7,4294967295,0,65535,15,-1,255 255 {1} 20\n",
                     hex(world.stage), hex(world.team)),
         "value 111 4294967295 0x0 65535 15 -1 255\nrefusal 0x21bb670: kind 0xf with ids (0x21bb70a)\n"},
        {"competition_by_id and the objective tests",
         fmt::format("port competition_by_id 0x19000000\nport competition_by_id 0x18000000\n"
                     "port competition_by_id 0x19000001\nport objective_team_competition 0x19000000 {0} {1}\n"
                     "port objective_stage_competition 0x19000000 {1}\n",
                     hex(world.team), hex(world.competition)),
         fmt::format("value {}\nvalue 0x0\nvalue 0x0\nvalue false\nvalue false\n", hex(world.competition))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeStagePosition, MalformedArgumentsEndTheRun) {
    // Place 128 is rejected while the test above accepts -1. A record needs exactly seven fields,
    // so "1,2,3" fails before the routine runs.
    const BadLine cases[] = {
        {"port stage_cache_slot 0x1000 1 1", "stage_cache_slot needs a count flag"},
        {"port stage_cache_slot 0x1000 128 1 1", "a position index is out of range (128)"},
        {"port stage_team_position 0x1000 1 1,2,3 255 0 2",
         "a stage position record is 7 fields joined by commas, not 3 (1,2,3)"},
        {"port stage_team_position 0x1000 1 1,2,0,1,4,0,255 255 0", "stage_team_position needs a mode"},
        {"port competition_by_id", "competition_by_id needs a competition id"},
    };
    // The valid line needs no World: the lookup answers 0x0 with none of its objects laid out.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port competition_by_id 0x18000000", "value 0x0\n");
}

} // namespace

} // namespace memory_probe_stage_position_test
