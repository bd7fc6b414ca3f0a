#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the rules entry and the contract clauses term, over game objects that the test
// kit's layout lays out as the script's own memory lines.
namespace memory_probe_rules_entry_test {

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

// One world in the reference build; the evaluation date is day 200 of 2026.
struct World {
    ScriptLayout layout;
    // A person of 21 with +0x260 1000, +0x150 15 and no contract, at a club whose first team has +0xa8
    // 1200; a current club of id 602.
    synthetic::G1Person person;
    std::uint64_t club = 0, team0 = 0, counting_club = 0;
    // A chain of two item objects, the first empty, the second with a kind-3 item; rules objects with the
    // +0x1f1 byte 0 and 1 and without a +0x1a0 object; a nation without dated entries.
    std::uint64_t top = 0, parent = 0, item_record = 0, silent_rules = 0, rules = 0, nation = 0;

    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c058b4, 1.0F);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});
        team0 = synthetic::lay_out_g1_team(w, {.id = 11, .value_a8 = 1200});
        club = synthetic::lay_out_g1_club(w, {.id = 500, .teams = {team0}});
        counting_club = synthetic::lay_out_g1_club(w, {.id = 602});
        person = synthetic::lay_out_clause_person(w, MODULE_BASE, rvas, {.birth_day = 50, .birth_year = 2005},
                                                  {.value_260 = 1000, .value_262 = 3000, .byte_150 = 15});

        const std::vector<std::uint8_t> kinds{1, 3}, none;
        parent = synthetic::lay_out_inherited_items(w, kinds);
        top = synthetic::lay_out_inherited_items(w, none, parent);
        item_record = synthetic::lay_out_kind_items(w, kinds);
        silent_rules = synthetic::lay_out_entry_rules(w, {.with_a = false});
        rules = synthetic::lay_out_entry_rules(w, {.with_a = false, .byte_1f1 = 1});
        nation = synthetic::lay_out_g1_nation(w, {.id = 790});
    }

    std::string ctx() const { return fmt::format("ctx {:#x} {:#x} 0 200 2026 0 0 0\n", person.person, club); }
};

TEST(MemoryProbeRulesEntry, PortLinesAnswerTheContractClausesTerm) {
    World world;
    const std::string counting = hex(world.counting_club);
    const std::vector<Case> cases = {
        {"contract_clauses: CUR D E SCORE; d 0 leaves the score",
         world.ctx() + "port contract_clauses 0 0 0 7\nport contract_clauses 0 6 0 1000\n"
                       "port contract_clauses 0 6 3 1000\nport contract_clauses 0 1 0 1000\n",
         "value 7\nvalue 5000\nvalue 1000\nvalue -100001\n"},
        {"contract_clauses: a current club that counts cuts the term to a third",
         world.ctx() + fmt::format("port contract_clauses {} 6 0 1000\n", counting), "value 2333\n"},
        {"contract_clauses: from d 9 the squad-status estimate refuses",
         world.ctx() + "port contract_clauses 0 10 0 1000\nport contract_clause_term 10 0\n",
         "refusal 0x15ff830 squad-status estimate (0x3782870 @0x3782f16) not ported\n"
         "refusal 0x15ff830 squad-status estimate (0x3782870 @0x3782f16) not ported\n"},
        {"contract_clause_term: D E",
         world.ctx() + "port contract_clause_term 6 0\nport contract_clause_term 6 8\n",
         "value 4000\nvalue 0\n"},
        {"the term's small readers",
         fmt::format("port current_club_flag {0}\nport current_club_flag {1}\nport evaluated_club_first_team "
                     "{1}\nport evaluated_club_first_team {0}\nport evaluated_club_first_team {2}\n"
                     "port person_byte_150 {3}\nport clause_in_list {2} 1 3\nport clause_in_list {2} 0 3\n",
                     counting, hex(world.club), NOWHERE, hex(world.person.person)),
         fmt::format("value true\nvalue false\nvalue {}\nvalue 0x0\nrefusal CLUB teams\nvalue 15\n"
                     "refusal clause type\nvalue false\n",
                     hex(world.team0))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRulesEntry, PortLinesAnswerTheRulesEntryAndItsRoutines) {
    World world;
    const std::vector<Case> cases = {
        {"rules_entry: a null club, then the first global read",
         world.ctx() + fmt::format("port rules_entry 0\nport rules_entry {}\n", hex(world.club)),
         "value false\nrefusal G 0x581f368\n"},
        {"candidate_rules: rules without their +0x1a0 object",
         world.ctx() + fmt::format("port candidate_rules {} 0 0\nport candidate_rules {} 0 0\n",
                                   hex(world.rules), NOWHERE),
         "value false\nrefusal rules +0x1a0\n"},
        {"inherited_item_vector: OBJECT DEPTH",
         fmt::format("port inherited_item_vector {0} 0\nport inherited_item_vector {1} 0\n"
                     "port inherited_item_vector {0} 33\n",
                     hex(world.top), hex(world.parent)),
         fmt::format("value {0}\nvalue {0}\nrefusal 0x12c1970 recursion too deep\n",
                     hex(world.parent + 0x108))},
        {"list_has_kind3_item and vector_is_empty",
         fmt::format("port list_has_kind3_item {0} {1}\nport list_has_kind3_item {0} {2}\n"
                     "port list_has_kind3_item {0} {3}\nport vector_is_empty {4}\nport vector_is_empty {5}\n",
                     hex(world.layout.u64(world.item_record)), hex(world.layout.u64(world.item_record) + 40),
                     hex(world.layout.u64(world.item_record) + 20),
                     hex(world.layout.u64(world.item_record) + 30), hex(world.item_record),
                     hex(world.top + 0x108)),
         "value true\nvalue false\nrefusal 20-byte item list bounds\nvalue false\nvalue true\n"},
        {"candidate_full_person and nation_group_relation_rule",
         fmt::format("port candidate_full_person {}\nport candidate_full_person {}\n"
                     "port nation_group_relation_rule {} {}\n",
                     hex(world.person.sub_object), NOWHERE, hex(world.person.sub_object), hex(world.team0)),
         fmt::format("value {}\nrefusal cand vt+0x680\nrefusal 0x248f33e: null team club (the game faults)\n",
                     hex(world.person.person))},
        {"nation_entry_rule: RULES CANDIDATE NATION",
         world.ctx() + fmt::format("port nation_entry_rule {0} {2} {3}\nport nation_entry_rule {1} {2} {3}\n",
                                   hex(world.silent_rules), hex(world.rules), hex(world.person.sub_object),
                                   hex(world.nation)),
         "refusal 0x248eec0 @0x248f40a: cand vt+0x320 not ported\nvalue true\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRulesEntry, BadArgumentsStopTheScript) {
    const BadLine cases[] = {
        {"port rules_entry", "rules_entry needs a club"},
        {"port candidate_rules 0x1000 0", "candidate_rules needs a first team"},
        {"port inherited_item_vector 0x1000", "inherited_item_vector needs a depth"},
        {"port list_has_kind3_item 0x1000", "list_has_kind3_item needs an end"},
        {"port nation_group_relation_rule 0x1000", "nation_group_relation_rule needs a team"},
        {"port nation_entry_rule 0x1000 0x2000", "nation_entry_rule needs a nation"},
        {"port contract_clauses 0 6 0", "contract_clauses needs a score"},
        {"port contract_clauses 0 256 0 0", "a level byte d is out of range (256)"},
        {"port contract_clause_term 6", "contract_clause_term needs a level byte e"},
        {"port clause_in_list 0x1000 1", "clause_in_list needs a clause type"},
        {"port person_byte_150", "person_byte_150 needs a person"},
    };
    for (const auto& c : cases)
        expect_bad_line(c, "port contract_clauses 0 0 0 5", "value 5\n");
}

} // namespace

} // namespace memory_probe_rules_entry_test
