/*
 * Runs scripts of text lines against a hand-built game world and compares the printed answers with
 * expected text. World writes linked objects into a ScriptLayout, and its ctx line names the
 * person and club that the following port lines work on. One test covers computed values and
 * refusals, the other covers lines whose arguments cannot be accepted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port line for the secondary-competition term, over a club that the test kit's layout lays out
// as the script's own memory lines.
namespace memory_probe_secondary_test {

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

// A person without records and a club whose first team plays in a league of reputation 140 and a secondary
// competition of 100 (5000 points, three times with the ratios 2.0 and 1.2), in the reference build.
struct World {
    ScriptLayout layout;
    std::uint64_t person = 0, club = 0;

    // The term is reached by pointers: club +0x18 gives the team list, team +0x50 the league, and
    // team +0xa0 then +0xe0 the secondary competition. Both competitions hold their reputation as
    // 16 bits at +0x188.
    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        person = synthetic::lay_out_object(w, 0x100);
        const std::uint64_t table = synthetic::lay_out_object(w, 0x10);
        w.write_u32(table + 4, 0x40);
        w.write_u64(person + 8, table);
        club = synthetic::lay_out_object(w, 0x100);
        const std::uint64_t team0 = synthetic::lay_out_object(w, 0x100);
        const std::uint64_t holder = synthetic::lay_out_object(w, 0x100);
        const std::uint64_t comp = synthetic::lay_out_object(w, 0x200);
        const std::uint64_t sec = synthetic::lay_out_object(w, 0x200);
        const std::uint64_t teams = synthetic::lay_out_object(w, 8);
        w.write_u64(teams, team0);
        // The end bound is one 8-byte pointer past the start, so the list holds exactly one team.
        synthetic::write_vector_bounds(w, club + 0x18, teams, teams + 8);
        w.write_u64(team0 + 0x30, club);
        w.write_u64(team0 + 0x50, comp);
        w.write_u64(team0 + 0xa0, holder);
        w.write_u64(holder + 0xe0, sec);
        w.write_u16(comp + 0x188, 140);
        w.write_u16(sec + 0x188, 100);
        synthetic::write_dated_record_list(w, MODULE_BASE, rvas, {});
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100, 2026});
        synthetic::write_global_f64(w, MODULE_BASE, rvas, 0x4c43c60, 2.0);
        synthetic::write_global_f64(w, MODULE_BASE, rvas, 0x4d90660, 1.2);
    }

    // Takes the club as a parameter so a case can name an unreadable one while the person stays
    // valid. The pair 100 2026 repeats the date the constructor writes, and the closing newline
    // lets port lines be appended directly.
    std::string ctx(std::uint64_t of_club) const {
        return fmt::format("ctx {} {} 0 100 2026 0 0 0\n", hex(person), hex(of_club));
    }
};

TEST(MemoryProbeSecondary, PortLinesAnswerTheSecondaryCompetitionTerm) {
    World world;
    // With 7 the handed-in score grows by three times 5000, so 1000 becomes 16000; with 6 it stays
    // 1000. A score of -100000 comes back unchanged. A refusal is an answer line of its own, and
    // later port lines still answer.
    const Case cases[] = {
        {"the term at the fifth argument 7 and 6",
         world.ctx(world.club) +
             "port club_records_secondary 7 7 1 1000\nport club_records_secondary 6 7 1 1000\n",
         "value 16000\nvalue 1000\n"},
        {"the kind, the cache state and the ruled-out score",
         world.ctx(world.club) + "port club_records_secondary 7 3 1 1000\nport club_records_secondary 7 7 0 "
                                 "1000\nport club_records_secondary 7 7 1 -100000\n",
         "refusal 0x118d9e0 (KIND 3/8) not ported\nrefusal 0xec1620 (STATE 0: cache lookup) not ported\n"
         "value -100000\n"},
        {"a club nowhere",
         world.ctx(std::stoull(NOWHERE, nullptr, 16)) + "port club_records_secondary 7 7 1 0\n",
         "refusal club teams begin\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeSecondary, RefusesLinesWithoutTheirArguments) {
    // 256 is one more than a byte can hold.
    const BadLine cases[] = {
        {"port club_records_secondary 7 7 1", "club_records_secondary needs a score"},
        {"port club_records_secondary 256 7 1 0", "a fifth argument is out of range (256)"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port team_best_competition 0x10", "refusal team +0xa0\n");
}

} // namespace
} // namespace memory_probe_secondary_test
