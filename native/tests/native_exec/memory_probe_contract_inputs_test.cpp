/*
 * Runs short scripts of port lines through the probe and compares the answers, for routines that
 * judge a person, a contract or a pair of words behind a pointer. World lays out the game objects
 * for them: its constructor writes the globals, then the club, teams, ring, contracts and persons,
 * in that order because the later ones store the addresses of the earlier. The first test turns
 * those addresses into script text and hands it to expect_answers together with the layout that
 * holds the objects. The second builds no World and checks the messages for malformed lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the oracle's contract inputs, over game objects that the test kit's layout
// lays out as the script's own memory lines.
namespace memory_probe_contract_inputs_test {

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

// The fourth and fifth numbers are the day and the year, the same today that World writes into the
// globals. Change both places together, or the script and the laid-out memory disagree about the
// date.
const char* const CTX = "ctx 0 0 0 200 2026 0 0 0\n";

// One world in the reference build: today is day 200 of 2026 and the game state lets the routine run. A
// club without teams and a team tied to it (and one not tied); two persons aged 25 under plain contracts with
// that team, one whose contract's ring holds an undated item of type 9, a contract with the untied team, and
// an object whose +0xf8 pair differs.
struct World {
    ScriptLayout layout;
    std::uint64_t club = 0, tied = 0, untied = 0, untied_contract = 0, paired = 0;
    synthetic::G1Person matching, plain;

    std::uint64_t contract(std::uint64_t team, std::uint64_t ring) {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        const std::uint64_t laid = synthetic::lay_out_g1_move_contract(
            w, MODULE_BASE, rvas, {.contract = {.team = team, .state_rva = 0x319ab0}, .ring = ring});
        // The first word of the contract is its vtable pointer, and this replaces it with a table
        // that has the slots named here. Slot 0xd0 carries the same RVA as the state_rva above, so
        // the two have to change together.
        w.write_u64(laid, synthetic::lay_out_vtable(w, MODULE_BASE, rvas,
                                                    {{0x68, 0x319a10},
                                                     {0x88, 0x319a50},
                                                     {0xd0, 0x319ab0},
                                                     {0xe8, 0x23ca7e0},
                                                     {0xf8, 0x319ad0},
                                                     {0x120, 0x319b20}}));
        return laid;
    }

    // The birthday, day 190, is ten days past on day 200 of 2026, so the age is 2026 - 2001 = 25;
    // a today before day 190 would make it 24. Both persons share id 7 and differ in their
    // contracts alone.
    synthetic::G1Person person(std::uint64_t contract) {
        return synthetic::lay_out_g1_person(layout.writer(), MODULE_BASE, synthetic::reference_rvas(),
                                            {.id = 7,
                                             .birth_day = 190,
                                             .birth_year = 2001,
                                             .contract = contract,
                                             .full_object_slots = {{0x248, 0x162b200}}});
    }

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c387, 1);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c357, 1);
        // The first case sets this byte to 2 and then back to 0, so 0 is the state in which the
        // routine goes on to read the person.
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c350, 0);
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x58234e0, 0);
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x580ff30, 0);
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x5820720, 0);
        for (std::uint64_t i = 0; i < 22; ++i)
            w.write_u8(MODULE_BASE + 0x5046294 + i, 0);
        const std::uint64_t items_check = synthetic::lay_out_object(
            w, 0x10, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x260, 0x377a860}}));
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x581f370, items_check);

        club = synthetic::lay_out_object(w, 0x180);
        tied = synthetic::lay_out_g1_team(w, {.club = club});
        // It shares the club with the tied team and differs in byte_2f, so the answer none in the
        // contract_team_club case comes from that byte and not from a missing club.
        untied = synthetic::lay_out_g1_team(w, {.club = club, .byte_2f = 1});
        const std::uint64_t item = synthetic::lay_out_g1_ring_item(w, {.date = {1, 1900}, .type = 9});
        const std::uint64_t items[] = {item};
        matching = person(contract(tied, synthetic::lay_out_g1_history_ring(w, 1, 0, items)));
        // The ring of 0 is the one difference from the person above, and it alone turns the answer
        // of oracle_contract_inputs from true to false.
        plain = person(contract(tied, 0));
        untied_contract = contract(untied, 0);
        // An object whose +0xf8 pair differs.
        const std::uint64_t pair = synthetic::lay_out_object(w, 0x10);
        // These two words must stay unequal, since their difference is what c_f8_pair_check
        // refuses.
        w.write_u64(pair, 0x10);
        w.write_u64(pair + 8, 0x18);
        paired = synthetic::lay_out_object(w, 0x100);
        w.write_u64(paired + 0xf8, pair);
    }
};

TEST(MemoryProbeContractInputs, PortLinesAnswerTheContractInputs) {
    World world;
    const std::string matching = hex(world.matching.person), plain = hex(world.plain.person);
    // A case is a name, a script and the expected answers, one line for each port line; ctx and u8
    // lines answer nothing. The first case asks about NOWHERE twice: with the state byte at 2 the
    // answer is false, so the state is judged before the person is read, and with the byte back at
    // 0 the same address is refused. World keeps no field for the contract of plain, so the third
    // case reads its address back from vbase2 + 0x80.
    const Case cases[] = {
        {"oracle_contract_inputs PERSON: a matching ring item, the tail, game state 2, nowhere",
         fmt::format("{0}port oracle_contract_inputs {1}\nport oracle_contract_inputs {2}\n"
                     "u8 base+0x581c350 2\nport oracle_contract_inputs {3}\n"
                     "u8 base+0x581c350 0\nport oracle_contract_inputs {3}\n",
                     CTX, matching, plain, NOWHERE),
         "value true\nvalue false\nvalue false\nrefusal person vbtable[4]\n"},
        {"contract_club_gate PERSON V: the table byte 1 refuses, 0 asks the window",
         fmt::format("{0}port contract_club_gate {1} 1\nport contract_club_gate {1} 0\n", CTX, plain),
         "refusal 0x1641330 @0x16414a6 (tail jump 0x1ac7a30) not executed\nvalue false\n"},
        {"contract_team_club CONTRACT: a tied team, an untied one, nowhere",
         fmt::format("port contract_team_club {}\nport contract_team_club {}\nport contract_team_club {}\n",
                     hex(world.layout.u64(world.plain.vbase2 + 0x80)), hex(world.untied_contract), NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal contract team\n", hex(world.club))},
        {"c_f8_pair_check PERSON: no pair passes, a pair that differs refuses",
         fmt::format("port c_f8_pair_check {}\nport c_f8_pair_check {}\n", plain, hex(world.paired)),
         "value none\nrefusal 0x160aa90 @0x160aabd not executed\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeContractInputs, PortLinesRefuseMalformedArguments) {
    // A message quotes the bad word as it was typed, so 0x100 comes back as 0x100 and not as 256.
    const BadLine cases[] = {
        {"port oracle_contract_inputs", "oracle_contract_inputs needs a person"},
        {"port contract_club_gate 0", "contract_club_gate needs a table byte"},
        {"port contract_club_gate 0 0x100", "a table byte is out of range (0x100)"},
        {"port contract_team_club", "contract_team_club needs a contract"},
        {"port c_f8_pair_check", "c_f8_pair_check needs a person"},
        {"port c_f8_pair_check 0 0", "unexpected word \"0\" after the arguments of c_f8_pair_check"},
    };
    // The line passed along with each bad one is well formed, but no contract is laid out at 0x10,
    // so its right answer is the routine's own refusal and not an argument message.
    for (const auto& c : cases)
        expect_bad_line(c, "port contract_team_club 0x10", "refusal contract team\n");
}

} // namespace
} // namespace memory_probe_contract_inputs_test
