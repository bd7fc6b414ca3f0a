/*
 * Lays out small game objects in script memory, asks the probe for the results of single routines
 * and compares the printed text, covering values, refusals and malformed lines. World builds the
 * objects in its constructor and keeps their addresses. The tests turn those addresses into port
 * lines with hex and lines(), and expect_answers runs the lines over the same layout. An address
 * has meaning only together with the World it came from, so a case must be run with that World's
 * layout. The malformed-line test needs no World, since its lines fail on their words alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the known-class calls, the switch cases, a team's club and the manager link,
// over game objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_known_class_test {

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

// A class no port knows.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

// One world for every routine, in the reference build.
struct World {
    // Receives the objects below through its writer. The addresses kept in this struct can be read
    // by the probe only when a case is run with this layout.
    ScriptLayout layout;
    // Sub-objects of the known classes, each with vtordisp 0x10: slot 0x1c8 (field 0x5150), 0x230 (field
    // 0x6160), 0x5a0 (byte 77), 0x228 (team 0x7170), 0x680, 0x4d0, 0x3f0 without a job; the staff
    // selection's slots 0x1a8 (true), 0x658 and 0x6a0 (casts); one whose every slot is unknown.
    synthetic::KnownClassObject slot_1c8, slot_230, slot_5a0, slot_228, slot_680, slot_4d0, slot_3f0, staff,
        unknown;
    // A person base whose plain contract names the team; that team's club; a team of no club.
    std::uint64_t base = 0, contract = 0, team = 0, club = 0, clubless_team = 0;
    // A contract whose slots 0x50, 0x58 and 0x68 are the known ones (bytes 38 and 194, +0xa0 0xa0a0a0).
    std::uint64_t fields = 0;
    // A person and a manager; a club whose first team he manages.
    synthetic::G1Person person;
    synthetic::G1Manager manager;
    std::uint64_t managed_club = 0;

    // The map goes from a slot's offset to the RVA of the routine in that slot, and that RVA is
    // how a port recognises the class. The displacement 0x20 appears again in the field addresses
    // written for slots 0x1c8, 0x230 and 0x5a0, whose objects pass table_below, so the two must be
    // changed together.
    synthetic::KnownClassObject object(const std::map<std::uint64_t, std::uint64_t>& slots,
                                       std::uint64_t table_below = 0) {
        return synthetic::lay_out_known_class_object(
            layout.writer(), MODULE_BASE, synthetic::reference_rvas(),
            {.vtordisp = 0x10, .slots = slots, .table_below = table_below, .displacement = 0x20});
    }

    // Order matters where one object stores the address of another: club before team, team before
    // contract, contract before the write into base, and at the end manager, managed team, managed
    // club.
    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        slot_1c8 = object({{0x1c8, 0x166a980}}, 0x280);
        // The field lies 0x240 below the adjusted address, plus the displacement 0x20, so at
        // adjusted - 0x220. The port reaches 0x5150 only if it corrects by the vtordisp and adds
        // the displacement.
        w.write_u64(slot_1c8.adjusted - 0x240 + 0x20, 0x5150);
        slot_230 = object({{0x230, 0x3b55d40}}, 0x378);
        w.write_u64(slot_230.adjusted - 0x298 + 0x20, 0x6160);
        slot_5a0 = object({{0x5a0, 0x166c470}}, 0x280);
        // A single byte at adjusted - 0x215, which is 0x235 less the displacement 0x20.
        w.write_u8(slot_5a0.adjusted - 0x235 + 0x20, 77);
        slot_228 = object({{0x228, 0x166ab70}});
        // No displacement enters here: the object is built without table_below, and its field sits
        // at a fixed 0x158 below the adjusted address.
        w.write_u64(slot_228.adjusted - 0x158, 0x7170);
        // No field is written for this object, because the answer of slot 0x680 is itself an
        // address, adjusted - 0x380.
        slot_680 = object({{0x680, 0x3b58210}});
        slot_4d0 = object({{0x4d0, 0x3b574b0}});
        slot_3f0 = object({{0x3f0, 0x5ff2e0}});
        staff = object({{0x1a8, 0xf6e340}, {0x658, 0x1830cd0}, {0x660, 0xf70650}, {0x6a0, 0xf706b0}});
        // These slots can be read but hold a routine no port knows, so the ports get past the
        // table and refuse with an untranscribed class, not with a failed read.
        unknown = object({{0x1a8, UNKNOWN_RVA}, {0x1c8, UNKNOWN_RVA}, {0x4d0, UNKNOWN_RVA}});

        club = synthetic::lay_out_object(w, 0x180);
        team = synthetic::lay_out_g1_team(w, {.club = club});
        // This team still holds a club pointer. Its byte at +0x2f being 1 is what makes
        // read_team_club answer 0x0, so the byte has to be looked at before the pointer is used.
        clubless_team = synthetic::lay_out_g1_team(w, {.club = club, .byte_2f = 1});
        contract = synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas, {.field_18 = team});
        base = synthetic::lay_out_object(w, 0x100);
        // contract_vcall_slots starts from this base, follows +0x80 to the contract and answers
        // with the team in its field_18.
        w.write_u64(base + 0x80, contract);

        // The 0xd0 bytes must reach past the highest field written, the byte at +0xc2. Slot 0x88
        // is not among the known ones here, so contract_vcall_88 refuses this contract while slots
        // 0x50, 0x58 and 0x68 answer.
        fields = synthetic::lay_out_object(
            w, 0xd0,
            synthetic::lay_out_vtable(w, MODULE_BASE, rvas,
                                      {{0x50, 0x3199e0}, {0x58, 0x3199f0}, {0x68, 0x319a10}}));
        w.write_u8(fields + 0x26, 38);
        w.write_u64(fields + 0xa0, 0xa0a0a0);
        // 194 is above 127, so a read that took the byte as signed would print -62 instead.
        w.write_u8(fields + 0xc2, 194);

        synthetic::lay_out_g1_jump_table(w, MODULE_BASE, rvas, synthetic::KNOWN_CASE_TABLE_RVA,
                                         synthetic::KNOWN_CASE_TARGETS);
        // The only entry holds the second target, so index 0 of this table gives
        // KNOWN_CASE_TARGETS[1], while index 0 of the table above gives KNOWN_CASE_TARGETS[0].
        const std::uint64_t record_cases[] = {synthetic::KNOWN_CASE_TARGETS[1]};
        synthetic::lay_out_g1_jump_table(w, MODULE_BASE, rvas, synthetic::CLUB_RECORD_TABLE_RVA,
                                         record_cases);

        person = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {});
        manager = synthetic::lay_out_g1_manager(w, MODULE_BASE, rvas, {});
        // first_team_manager_check needs both links for a true answer, the club's list naming the
        // team and the team naming its manager. The plain club above is laid out without teams and
        // answers false.
        const std::uint64_t managed_team = synthetic::lay_out_g1_team(w, {.manager = manager.manager});
        managed_club = synthetic::lay_out_g1_club(w, {.teams = {managed_team}});
    }
};

// Gives one port line per string, in order. A string may carry several arguments: "0x1000 0x1c8
// person-slot" for virtual_slot_rva becomes one line with three words after the routine's name. An
// empty vector gives no text.
std::string lines(const std::string& routine, const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments)
        text += fmt::format("port {} {}\n", routine, argument);
    return text;
}

// Answers are compared in the order of the port lines, and a refusal does not stop the lines after
// it. NOWHERE shows which read comes first: person_vcall_1c8 already fails on the vtordisp,
// person_vcall_3f0 on its slot.
TEST(MemoryProbeKnownClass, PortLinesAnswerThePersonAndContractCalls) {
    World world;
    const Case cases[] = {
        {"person_vcall_1c8: the field, another class, no vtordisp",
         lines("person_vcall_1c8", {hex(world.slot_1c8.sub_object), hex(world.unknown.sub_object), NOWHERE}),
         "value 0x5150\nrefusal person vt+0x1c8: untranscribed class\nrefusal vtordisp\n"},
        {"person_vcall_230, person_vcall_5a0, person_vcall_228 and person_vcall_680",
         lines("person_vcall_230", {hex(world.slot_230.sub_object)}) +
             lines("person_vcall_5a0", {hex(world.slot_5a0.sub_object)}) +
             lines("person_vcall_228", {hex(world.slot_228.sub_object)}) +
             lines("person_vcall_680", {hex(world.slot_680.sub_object)}),
         fmt::format("value 0x6160\nvalue 77\nvalue 0x7170\nvalue {}\n",
                     hex(world.slot_680.adjusted - 0x380))},
        {"person_vcall_4d0 and person_vcall_3f0",
         lines("person_vcall_4d0", {hex(world.slot_4d0.sub_object), hex(world.unknown.sub_object)}) +
             lines("person_vcall_3f0", {hex(world.slot_3f0.sub_object), NOWHERE}),
         "value true\nrefusal person vt+0x4d0: untranscribed class\nvalue 0x0\nrefusal person vt+0x3f0\n"},
        {"contract_vcall_88 and contract_vcall_slots",
         lines("contract_vcall_88", {hex(world.contract), hex(world.fields)}) +
             lines("contract_vcall_slots", {hex(world.base), NOWHERE}),
         fmt::format("value false\nrefusal contract vt+0x88: untranscribed contract class\nvalue {}\n"
                     "refusal person contract\n",
                     hex(world.team))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// The label passed to virtual_slot_rva becomes the text of its refusal. In the translation case
// the script's translate line names only 0x1000, so the table at 0x4e9e000 cannot be placed; the
// port refuses, and rva_diagnostics then prints that table's RVA. Each thread is joined before the
// next starts, so the cases never run at once and may share world by reference.
TEST(MemoryProbeKnownClass, PortLinesAnswerSlotsSwitchesAndTeams) {
    World world;
    const Case cases[] = {
        {"vtordisp_back and virtual_slot_rva",
         lines("vtordisp_back", {hex(world.slot_1c8.sub_object), NOWHERE}) +
             lines("virtual_slot_rva",
                   {hex(world.slot_1c8.sub_object) + " 0x1c8 person-slot", NOWHERE + " 8 my-label"}),
         fmt::format("value {}\nrefusal vtordisp\nvalue 0x166a980\nrefusal my-label\n",
                     hex(world.slot_1c8.adjusted))},
        {"jump_table_case and club_record_jump_table",
         lines("jump_table_case", {hex(synthetic::KNOWN_CASE_TABLE_RVA) + " 2"}) +
             lines("club_record_jump_table", {"0"}),
         fmt::format("value {}\nvalue {}\n", hex(synthetic::KNOWN_CASE_TARGETS[2]),
                     hex(synthetic::KNOWN_CASE_TARGETS[1]))},
        {"jump_table_case: a table the build cannot translate reads nowhere and is recorded",
         "translate 0x1000:0x2000\n" + lines("jump_table_case", {"0x4e9e000 1"}) + "port rva_diagnostics\n",
         "refusal jump table\nvalue 0x4e9e000\n"},
        {"read_team_club: a club, none of its own, no team",
         lines("read_team_club", {hex(world.team), hex(world.clubless_team), "0", NOWHERE}),
         fmt::format("value {}\nvalue 0x0\nvalue 0x0\nrefusal team +0x2f\n", hex(world.club))},
    };
    // Each on a thread of its own, whose translation records are still clear.
    for (const auto& c : cases)
        std::thread([&] { expect_answers(world.layout, c); }).join();
}

// Slots 0x658 and 0x6a0 answer with addresses worked out from the adjusted one, 0x100 and 0x440
// below it, and staff_select_ctx_field arrives at the same address as 0x6a0. Slot 0x508 is not
// given a routine in the staff object, and the port refuses its class.
TEST(MemoryProbeKnownClass, PortLinesAnswerTheCallsOfStaffSelection) {
    World world;
    const std::string staff = hex(world.staff.sub_object);
    // The manager link is printed as raw bytes in memory order, so the expected pointers are
    // byte-swapped before formatting: 0x20000 appears as 0000020000000000. The padding to 16
    // digits keeps the leading zeros that a swapped value can have.
    const Case cases[] = {
        {"the person calls of staff selection",
         lines("person_vcall_1a8", {staff, hex(world.unknown.sub_object)}) +
             lines("person_vcall_658", {staff}) + lines("person_vcall_6a0", {staff}) +
             lines("staff_select_ctx_field", {staff}) + lines("person_vcall_508", {staff}) +
             lines("person_vcall_698", {NOWHERE}),
         fmt::format(
             "value true\nrefusal person vt+0x1a8: untranscribed class\nvalue {}\nvalue {}\nvalue {}\n"
             "refusal person vt+0x508: untranscribed class\nrefusal person vt+0x698\n",
             hex(world.staff.adjusted - 0x100), hex(world.staff.adjusted - 0x440),
             hex(world.staff.adjusted - 0x440))},
        {"the contract calls of staff selection",
         lines("contract_vcall_50", {hex(world.fields)}) + lines("contract_vcall_58", {hex(world.fields)}) +
             lines("contract_vcall_68", {hex(world.fields), hex(world.unknown.sub_object)}),
         "value 38\nvalue 0xa0a0a0\nvalue 194\nrefusal contract vt+0x68: untranscribed class\n"},
        {"staff_select_manager_link: the record byte for byte",
         lines("staff_select_manager_link",
               {hex(world.person.person) + " " + hex(world.manager.manager), NOWHERE + " 0"}),
         fmt::format(
             "value {:016x}{:016x}{:016x}0000000000000000ffffffff1e00f103000100\nrefusal person vbtable\n",
             __builtin_bswap64(world.person.vbase2), __builtin_bswap64(world.person.sub_object),
             __builtin_bswap64(world.manager.sub_object))},
        {"first_team_manager_check",
         lines("first_team_manager_check", {hex(world.managed_club), hex(world.club), NOWHERE}),
         "value true\nvalue false\nrefusal club teams\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Each line lacks a word, has one too many or holds a number out of range. 0x100000000 is one more
// than 32 bits can hold, so it is rejected as a case index before a table is read.
TEST(MemoryProbeKnownClass, MalformedArgumentsEndTheRun) {
    const BadLine cases[] = {
        {"port person_vcall_1c8", "person_vcall_1c8 needs a person sub-object"},
        {"port contract_vcall_88", "contract_vcall_88 needs a contract"},
        {"port contract_vcall_slots", "contract_vcall_slots needs a person base"},
        {"port vtordisp_back", "vtordisp_back needs an address"},
        {"port virtual_slot_rva 0x1000 8", "virtual_slot_rva needs a label"},
        {"port club_record_jump_table 0x100000000", "a case index is out of range (0x100000000)"},
        {"port jump_table_case 0x4e9cb44", "jump_table_case needs an entry index"},
        {"port read_team_club 1 2", "unexpected word \"2\" after the arguments of read_team_club"},
        {"port person_vcall_6a0", "person_vcall_6a0 needs an object"},
        {"port contract_vcall_50", "contract_vcall_50 needs a contract"},
        {"port staff_select_manager_link 0x1000", "staff_select_manager_link needs a manager"},
        {"port first_team_manager_check", "first_team_manager_check needs a club"},
    };
    // Team 0 answers 0x0 without reading memory, so this well-formed line works although no layout
    // is passed.
    for (const auto& c : cases)
        expect_bad_line(c, "port read_team_club 0", "value 0x0\n");
}

} // namespace
} // namespace memory_probe_known_class_test
