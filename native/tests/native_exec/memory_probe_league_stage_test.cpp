#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the league stage entry and its own routines, over a competition with a live
// league stage that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_league_stage_test {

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

const std::string DEFAULT_RECORD = "4294967295 4294967295 0x0 -1 255 -1";

// One world for every routine, in the reference build: a competition whose live stage caches 20 places
// (place i of kind 20 at position i, first id 1000 + i, second id 2000 + i, entry 0x3000 + i), a team of a
// club playing in it whose record names the places 3 (+8), 5 (+9), 7 (+0xa), 8 (+0xb) and 6 (+0xc), and a
// second stage whose one sub-stage holds an object.
struct World {
    ScriptLayout layout;
    synthetic::BuildRvas rvas = synthetic::reference_rvas();

    std::uint64_t competition = 0, stats = 0, stage = 0, team = 0, record = 0, holding_stage = 0;

    World() {
        synthetic::GameWriter& w = layout.writer();
        competition = synthetic::lay_out_position_competition(w, 1, 0);
        stats = synthetic::lay_out_stage_stats(w, competition, 0xff);
        synthetic::PositionStageLayout laid;
        synthetic::StageCacheEntryLayout cache{.count = 20};
        for (int i = 0; i < 20; ++i)
            cache.slots.push_back(synthetic::CachedSlotLayout{.first_id = 1000U + i,
                                                              .second_id = 2000U + i,
                                                              .entry = 0x3000U + i,
                                                              .kind = 20,
                                                              .position = static_cast<std::int8_t>(i)});
        laid.cache = {cache};
        laid.competition = competition;
        laid.stats = stats;
        stage = synthetic::lay_out_position_stage(w, MODULE_BASE, rvas, laid);
        w.write_u64(competition + 0xb0, stage);
        laid.sub_stages = {synthetic::lay_out_chained_sub_stage(w, MODULE_BASE, rvas, {.object_38 = 0x10})};
        holding_stage = synthetic::lay_out_position_stage(w, MODULE_BASE, rvas, laid);

        team = synthetic::lay_out_object(w, 0x100);
        const std::uint64_t club = synthetic::lay_out_object(w, 0x200);
        w.write_u64(team + 0x30, club);
        w.write_u64(team + 0x50, competition);
        w.write_u8(club + 0x163, 0x10);
        record = synthetic::lay_out_object(w, 0x20);
        const std::vector<std::uint8_t> bytes = {3, 5, 7, 8, 6, 0, 0, 0, 0xff, 0, 0, 0xff, 0xff, 0xff};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            w.write_u8(record + 8 + i, bytes[i]);
        const std::vector<synthetic::TeamCompetitionEntry> table = {{competition, record, 0xff}};
        synthetic::lay_out_team_competition_table(w, team, table);

        synthetic::write_global_u32(w, MODULE_BASE, rvas, 0x5820e58, 0xfffffff0);
        const std::uint64_t state = synthetic::lay_out_object(
            w, 0x20, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x318, 0xe507c0}, {0x320, 0xe50810}}));
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x58262c0, state);
        const std::uint64_t vision = synthetic::lay_out_object(
            w, 0x100, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x78, 0x1bcc510}}));
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x581f5c8, vision);
    }
};

TEST(MemoryProbeLeagueStage, PortLinesAnswerTheEntryAndItsCallable) {
    World world;
    const std::string team = hex(world.team), competition = hex(world.competition);
    const Case cases[] = {
        {"league_stage_entry: the middle place 4 and the second place's position 5",
         fmt::format("port league_stage_entry 200 2026 {0} {1}\nport league_stage_entry 200 2026 0 {1}\n"
                     "port league_stage_entry 200 2026 {0} {2}\n",
                     team, competition, NOWHERE),
         fmt::format("value 1004 2004 0x3004 5 20 4\nvalue {}\nrefusal COMP +0xb0\n", DEFAULT_RECORD)},
        {"league_stage_callback: built from the day and year, then called",
         fmt::format("port league_stage_callback 200 2026 {0} {1}\nport league_stage_callback 1 1900 {1} 0\n",
                     team, competition),
         fmt::format("value 1004 2004 0x3004 5 20 4\nvalue {}\n", DEFAULT_RECORD)},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeLeagueStage, PortLinesAnswerTheStatisticsTheSearchAndTheSweep) {
    World world;
    const std::string stage = hex(world.stage);
    const Case cases[] = {
        {"stage_stats_object: the stage's own competition or another",
         fmt::format("port stage_stats_object {0} {1}\nport stage_stats_object {0} {2}\n", stage,
                     hex(world.competition), hex(world.team)),
         fmt::format("value {}\nrefusal 0x129f050: sub-stage search (0x129f06f)\n", hex(world.stats))},
        {"sub_stage_object_search: no sub-stages, one holding an object, no stage",
         fmt::format("port sub_stage_object_search {0}\nport sub_stage_object_search {1}\n"
                     "port sub_stage_object_search {2}\n",
                     stage, hex(world.holding_stage), NOWHERE),
         fmt::format("value 255 {}\nrefusal 0x13507e0: sub-stage with a vt+0x120 object (0x13508ca)\n"
                     "refusal stage +0x120\n",
                     hex(world.competition))},
        {"record_position_sweep: with and without a count slot, and an A5 byte other than 0xff",
         fmt::format("port record_position_sweep {0} {1} 0x06ff03 4 255 {2} 1\n"
                     "port record_position_sweep {0} {1} 0x06ff03 -1 255 {2} 0\n"
                     "port record_position_sweep {0} {1} 0x06ff03 4 254 {2} 1\n",
                     stage, hex(world.record), hex(world.team)),
         "value done 20\nvalue done none\nrefusal 0x12a69b0: A5 byte != 0xff (0x12a69e3)\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeLeagueStage, MalformedArgumentsEndTheRun) {
    const BadLine cases[] = {
        {"port stage_stats_object 0x1000", "stage_stats_object needs a competition"},
        {"port sub_stage_object_search", "sub_stage_object_search needs a stage"},
        {"port record_position_sweep 0x1000 0x2000 0 128 255 0 1", "a middle place is out of range (128)"},
        {"port record_position_sweep 0x1000 0x2000 0 4 255 0 2", "a count flag is out of range (2)"},
        {"port league_stage_callback 200 2026 0", "league_stage_callback needs a competition"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port stage_stats_object 0x10 0", "refusal stage +0x120\n");
}

} // namespace

} // namespace memory_probe_league_stage_test
