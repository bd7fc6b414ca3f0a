/*
 * Checks the answers the memory probe gives to port lines about contract grades, a club's
 * competitions, an under-22 check and a loan term. World writes the game objects by hand into a
 * ScriptLayout. The first test formats their addresses into each case's script and passes the
 * layout along with it, so script and layout must come from the same World. NOWHERE takes the
 * place of an object to show which read is refused first. The second test needs no World, since
 * its lines lack an argument or carry one out of range.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the other club's competition, the contract grades and the loan and record
// term, over game objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_grade_test {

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

// One world for every routine, in the reference build: a person born on day 100 of 2010 (16 on the ctx
// line's day 100 of 2026) with a contract graded 3 by its person and 8 by the table of its type 5, a club
// and another club whose first team's +0xa0 object holds a competition at +0xe0 and, among its
// competitions, one cup; the person's record of the club gives the term 10 / 4 x -3.
struct World {
    ScriptLayout layout;
    std::uint64_t person = 0, contract = 0, club = 0, other_club = 0, e0 = 0, cup = 0, team0 = 0;

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        const synthetic::G1Person p =
            synthetic::lay_out_g1_person(w, MODULE_BASE, rvas,
                                         {.slots = {{0x648, 0x166cac0}},
                                          .birth_day = 100,
                                          .birth_year = 2010,
                                          .full_object_slots = {{0x348, 0x1669020}}});
        person = p.person;
        // The table is indexed by the type minus one: the contract's type 5 reads entry 4. The
        // other entries stay zero, so a lookup that is off by one place cannot answer 8.
        std::array<std::uint8_t, 22> table{};
        table[4] = 8;
        synthetic::write_grade_table(w, MODULE_BASE, rvas, table);
        contract = synthetic::lay_out_grade_contract(w, MODULE_BASE, rvas,
                                                     {.person = p.sub_object, .type_54 = 5, .byte_5b = 5});
        // The link runs both ways: the contract was given the person's sub-object, not p.person,
        // and here the person gets the contract's address at vbase2 +0x80.
        w.write_u64(p.vbase2 + 0x80, contract);
        w.write_u16(person + 0x262, 7000);

        club = synthetic::lay_out_object(w, 0x100);
        other_club = synthetic::lay_out_object(w, 0x100);
        e0 = synthetic::lay_out_grade_competition(w, {.id = 500});
        cup = synthetic::lay_out_grade_competition(w, {.id = 502, .type = 2, .reputation = 10});
        const std::uint64_t holder = synthetic::lay_out_object(w, 0x100);
        w.write_u64(holder + 0xe0, e0);
        const std::uint64_t items = synthetic::lay_out_object(w, 24);
        w.write_u64(items, cup);
        // The bounds span 24 bytes for a single cup whose address fills the first eight, while the
        // team vector below spans just eight bytes for its one pointer. Keep each width as it is,
        // since the bounds are what tells a walk how much there is to read.
        synthetic::write_vector_bounds(w, holder + 0x50, items, items + 24);
        team0 = synthetic::lay_out_grade_team(w, {.holder_a0 = holder});
        const std::uint64_t teams = synthetic::lay_out_object(w, 8);
        w.write_u64(teams, team0);
        synthetic::write_vector_bounds(w, other_club + 0x18, teams, teams + 8);

        // The record is reached in steps: person +0xf8 leads to the holder, holder +0x40 to the
        // record, and record +0x28 names the same club that ctx() passes.
        const std::uint64_t record_holder = synthetic::lay_out_object(w, 0x60);
        const std::uint64_t record = synthetic::lay_out_object(w, 0x60);
        w.write_u64(record_holder + 0x40, record);
        w.write_u64(record + 0x28, club);
        w.write_u8(record + 0x4e, 10);
        w.write_u64(person + 0xf8, record_holder);
        // A signed value in a 16-bit field: -3 is stored as 65533 and has to be read back as
        // signed for 10 / 4 x -3 to come to -7.5.
        w.write_u16(person + 0x260, static_cast<std::uint16_t>(-3));
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4d90710, 4.0F);
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100, 2026});
    }

    // Day 100 of 2026 repeats the date written to the game's own today above; change both
    // together, or the person's age of 16 depends on which one is read.
    std::string ctx() const { return fmt::format("ctx {} {} 0 100 2026 0 0 0\n", hex(person), hex(club)); }
};

TEST(MemoryProbeGrade, PortLinesAnswerTheGradesAndTheLoanTerm) {
    World world;
    // The team's holder has both e0 and the cup: team_best_competition answers with the cup,
    // other_club_competition with e0. The loan score 500 comes back as 430, 70 lower, while
    // -100000 comes back untouched.
    const Case cases[] = {
        {"contract_person_grade and contract_grade: the person's 3, the table's 8",
         world.ctx() + fmt::format("port contract_person_grade {0}\nport contract_grade {0}\n"
                                   "port contract_grade {1}\n",
                                   hex(world.contract), NOWHERE),
         "value 3\nvalue 8\nrefusal contract +8\n"},
        {"under_22_check: a person and no club",
         world.ctx() +
             fmt::format("port under_22_check {} 0\nport under_22_check {} 0\n", hex(world.person), NOWHERE),
         "value true\nrefusal person vbtable[4]\n"},
        {"team_best_competition and competition_in_season",
         world.ctx() + fmt::format("port team_best_competition {}\nport team_best_competition {}\n"
                                   "port competition_in_season {}\nport competition_in_season {}\n",
                                   hex(world.team0), NOWHERE, hex(world.cup), NOWHERE),
         fmt::format("value {}\nrefusal team +0xa0\nvalue false\nrefusal competition +0xb0\n",
                     hex(world.cup))},
        {"other_club_competition: the other club, the fifth argument, the competition and its flag",
         world.ctx() +
             fmt::format("port other_club_competition {} 0 0 0\nport other_club_competition {} 0 0 1\n",
                         hex(world.other_club), NOWHERE),
         fmt::format("value {}\nrefusal OTHER nation\n", hex(world.e0))},
        {"loan_contract_block: the score",
         world.ctx() + "port loan_contract_block 500\nport loan_contract_block -100000\n",
         "value 430\nvalue -100000\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeGrade, RefusesLinesWithoutTheirArguments) {
    // The value 256 is one more than a byte holds. The address 0x1000 has nothing laid out behind
    // it; the expected messages are all about the arguments.
    const BadLine cases[] = {
        {"port contract_grade", "contract_grade needs a contract"},
        {"port other_club_competition 0x1000 0 0", "other_club_competition needs a known-competition flag"},
        {"port other_club_competition 0x1000 256 0 0", "a fifth argument is out of range (256)"},
        {"port under_22_check 0x1000", "under_22_check needs a club"},
        {"port loan_contract_block", "loan_contract_block needs a score"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port team_best_competition 0x10", "refusal team +0xa0\n");
}

} // namespace
} // namespace memory_probe_grade_test
