#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the club evaluator's contract term of a person under contract and the routines
// it reads, over game objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_person_contract_test {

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

// One world in the reference build, evaluated on day 200 of 2026.
struct World {
    ScriptLayout layout;
    // The evaluated club (id 602) with its first team of standing 1200 in a competition, and the person's
    // current club, of the counting id 1736 and without teams.
    std::uint64_t club = 0, team0 = 0, competition = 0, cur = 0;
    // A person of 25, standing 1000 (+0x260 and +0x262), whose own contract K has +0x5b 12 (the grade 6)
    // and one clause of type 63; a contract like K whose ring holds an undated item of grade 5 and type 1.
    synthetic::G1Person person;
    std::uint64_t contract = 0, ringed = 0, item = 0;

    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c1f020, 1.5F);
        // The season switches the youth test reads: off.
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c353, 0);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        competition = synthetic::lay_out_g1_competition(w, {.id = 3});
        team0 = synthetic::lay_out_g1_team(w, {.id = 11, .competition_58 = competition, .value_a8 = 1200});
        club = synthetic::lay_out_g1_club(w, {.id = 602, .teams = {team0}});
        w.write_u64(team0 + 0x30, club);
        cur = synthetic::lay_out_g1_club(w, {.id = 1736});

        synthetic::G1MoveContractLayout own;
        own.contract.clauses = {{.type = 63}};
        contract = synthetic::lay_out_g1_move_contract(w, MODULE_BASE, rvas, own);
        item = synthetic::lay_out_ring_item(w, {.date = {1, 1900}, .grade = 5, .type = 1});
        const std::uint64_t walked[] = {item};
        ringed = synthetic::lay_out_g1_move_contract(w, MODULE_BASE, rvas,
                                                     {.ring = synthetic::lay_out_walked_ring(w, 0, walked)});
        synthetic::G1PersonLayout laid{
            .slots = {{0x648, 0x166cac0}}, .birth_day = 50, .birth_year = 2001, .contract = contract};
        person = synthetic::lay_out_clause_person(w, MODULE_BASE, rvas, laid,
                                                  {.value_260 = 1000, .value_262 = 1000});
        for (const std::uint64_t k : {contract, ringed}) {
            w.write_u64(k + 8, person.sub_object);
            w.write_u8(k + 0x5b, 12);
        }
    }

    // The ctx line: mode `e`, club level `d`.
    std::string ctx(std::uint8_t e, std::uint8_t d) const {
        return fmt::format("ctx {:#x} {:#x} 0 200 2026 0 {} {}\n", person.person, club, e, d);
    }
};

// d 8 against the grade 6: n 2, P = 5 × (1200 - 1000), Q = 2 × 1000, the term 3000; doubled by the clause
// 63 to 6000, cut to a third by the current club.
TEST(MemoryProbePersonContract, PortLinesAnswerTheTermAndItsRoutines) {
    World world;
    const std::string k = hex(world.contract), person = hex(world.person.person);
    const Case cases[] = {
        {"the term, cut by the current club and not",
         world.ctx(0, 8) + fmt::format("port eval_person_contract {} {} 1000\n", hex(world.cur), k) +
             fmt::format("port eval_person_contract 0 {} 1000\n", k) +
             fmt::format("port eval_person_contract {} {} 1000\n", hex(world.club), k),
         "value 3000\nvalue 7000\nvalue 7000\n"},
        {"the term's level part, d 1, and a null contract",
         world.ctx(0, 8) + fmt::format("port eval_contract_team_k 8 {} 0\n", k) +
             fmt::format("port eval_contract_team_k 1 {} 0\n", k) + "port eval_contract_team_k 8 0 0\n",
         "value 3000\nvalue -100000\nrefusal eval_3782870_k: K == 0 is h_375f0d0::eval_3782870\n"},
        {"the grade and the contract's level",
         world.ctx(0, 8) + fmt::format("port eval_contract_team_person {0}\nport contract_level {0}\n", k),
         "value 6\nvalue 6\n"},
        {"the ring's item is an oracle point",
         world.ctx(0, 8) + fmt::format("port eval_contract_team_k 8 {} 0\n", hex(world.ringed)) +
             fmt::format("drive port eval_contract_team_k 8 {} 0\n", hex(world.ringed)),
         "refusal unknown point outside an enumeration\npaths 2 | 0 value 3000 | 1 value 3000\n"},
        {"ring_item_choice under the choices",
         fmt::format("port ring_item_choice 10 {0} 5\nchoices 1\nport ring_item_choice 10 {0} 5\n"
                     "port ring_item_choice 10 {0} 1\nchoices 0\nport ring_item_choice 10 {0} 5\n",
                     hex(world.item)),
         "refusal unknown point outside an enumeration\nvalue true 8\nvalue false 10\nvalue false 10\n"},
        {"the youth test and the age",
         world.ctx(0, 0) +
             fmt::format("port youth_test {} {}\nport youth_test {} 0\n", person, hex(world.club), person) +
             "port context_person_age\n",
         "value false\nvalue false\nvalue 25\n"},
        {"the clause list and the counting clubs",
         fmt::format("port clause_list_has_type {0} 1 63\nport clause_list_has_type {0} 1 54\n",
                     hex(world.layout.u64(world.contract + 0x68))) +
             fmt::format("port current_club_counts {}\nport current_club_counts {}\n", hex(world.cur),
                         NOWHERE),
         "value true\nvalue false\nvalue true\nrefusal CUR id\n"},
        {"the squad status estimate without a team and of an unreadable one",
         world.ctx(0, 0) + "port squad_status_estimate 0\nport squad_status_estimate " + NOWHERE + "\n",
         "value 0\nrefusal TEAM +0x2f\n"},
        {"the small reads",
         fmt::format(
             "port contract_57_bits_0_3 {0}\nport contract_level_byte_54 {0}\nport global_f32 0x4c1f020\n"
             "port team_current_competition_read {1}\nport team_current_competition_read {2}\n",
             k, hex(world.team0), NOWHERE),
         fmt::format("value false\nvalue 0\nvalue 1.5\nvalue {}\nrefusal team +0x58\n",
                     hex(world.competition))},
    };
    for (const Case& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbePersonContract, LinesWithoutTheirArgumentsAreRefused) {
    const BadLine cases[] = {
        {"port eval_person_contract 0 0", "eval_person_contract needs a score"},
        {"port eval_contract_team_k 8 0", "eval_contract_team_k needs a level byte e"},
        {"port ring_item_choice 10 0", "ring_item_choice needs an item grade"},
        {"port youth_test 0", "youth_test needs a club"},
        {"port clause_list_has_type 0 1", "clause_list_has_type needs a clause type"},
        {"port team_current_competition_read", "team_current_competition_read needs a team"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port squad_status_estimate 0", "value 0\n");
}

} // namespace
} // namespace memory_probe_person_contract_test
