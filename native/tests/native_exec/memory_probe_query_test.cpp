/*
 * Checks the text a memory probe prints for scripted "port" lines, where a routine's name and
 * arguments are answered by a value or by a refusal naming the read that failed. The World
 * constructor writes linked game objects into one layout and keeps their addresses, which the
 * first two tests format into both the script and the expected answers. Each of their cases pairs
 * a few lines with the exact output, and expect_answers checks it over that layout. The last test
 * needs no objects: it gives lines with missing, surplus or oversized arguments and expects an
 * error message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the shared club and nation queries, the person accessors and the person
// records, over game objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_query_test {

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

// Offset from the module base of the global that holds the table's address. The lookup takes this
// same offset as its first argument, so the layout and the script have to agree on it.
constexpr std::uint64_t TABLE_GLOBAL = 0x5820778;

// One world for every routine, in the reference build; today in the game is day 100 of 2027.
struct World {
    // Holds the memory that the addresses below point into. They are numbers in the game's address
    // space, to be written into scripts, not pointers that the test could follow.
    ScriptLayout layout;
    // A game table with two main entries and three alternative ones.
    std::uint64_t main = 0, alt = 0;
    // A club with its first team and competition; an object whose record list holds a type-5 record for
    // the club and a type-3 link to it.
    std::uint64_t club = 0, team = 0, competition = 0, object = 0, items = 0;
    // Contracts of kind 1 and of the flags class; a club's settings.
    std::uint64_t contract = 0, flags_contract = 0, policy_club = 0;
    // A person whose record ties him to the club and another one, of type 1.
    std::uint64_t person = 0, record_person = 0, other = 0, record = 0;

    // An object that points to another needs its address first, so the order of these steps
    // matters; where two objects point at each other, one link is written afterwards.
    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100, 2027});

        const std::uint64_t table = synthetic::lay_out_object(w, 0x90);
        main = synthetic::lay_out_object(w, 0x10);
        alt = synthetic::lay_out_object(w, 0x18);
        // The main array's bounds sit in the table itself. They are 16 bytes apart, which makes
        // two 8-byte entries, indices 0 and 1.
        synthetic::write_vector_bounds(w, table + 0x60, main, main + 16);
        const std::uint64_t alt_record = synthetic::lay_out_object(w, 0x10);
        // The alternative array is one step further away: its bounds are in a record of their own,
        // which the table points to at +0x80. Its 24 bytes make indices 0 to 2, so index 2 exists
        // here but not in the main array.
        synthetic::write_vector_bounds(w, alt_record, alt, alt + 24);
        w.write_u64(table + 0x80, alt_record);
        synthetic::write_global_u64(w, MODULE_BASE, rvas, TABLE_GLOBAL, table);

        competition = synthetic::lay_out_object(w, 0x200);
        team = synthetic::lay_out_g1_team(w, {.competition_50 = competition});
        club = synthetic::lay_out_g1_club(w, {.id = 5, .teams = {team}});
        // The club's team list needed the team's address, so the team came first and its link back
        // to the club can be written only now.
        w.write_u64(team + 0x30, club);
        const std::uint64_t targets[] = {0x195e5c0, 0x195e5c0, 0x195e610};
        synthetic::lay_out_g1_jump_table(w, MODULE_BASE, rvas, 0x4e9cb44, targets);
        const std::uint64_t records[] = {synthetic::lay_out_game_record(w, {.target = club, .type = 5}),
                                         synthetic::lay_out_game_record(w, {.target = club, .type = 3})};
        object = synthetic::lay_out_object(w, 0x100);
        // Both offsets lead to the same two records, so the score query and the link query of one
        // case run over equal lists.
        w.write_u64(object + 0xa0, synthetic::lay_out_pointer_vector(w, records));
        w.write_u64(object + 0xa8, synthetic::lay_out_pointer_vector(w, records));
        items = synthetic::lay_out_object(w, 0x20);
        // Stores 0x10, 0x11 and 0x12, distinct values that show which indices a range has read.
        for (std::uint64_t i = 0; i < 3; ++i)
            w.write_u64(items + 8 * i, 0x10 + i);

        // No kind is written into the object: the answer 1 depends on the function address in
        // vtable slot 0x88. Nothing is given for slot 0x120, and contract_flags_57 refuses this
        // contract by that slot's name.
        contract = synthetic::lay_out_object(
            w, 0x40, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x88, 0x1d4e270}}));
        flags_contract = synthetic::lay_out_object(
            w, 0x80, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x120, 0x319b20}}));
        w.write_u8(flags_contract + 0x57, 9);
        const std::uint64_t settings = synthetic::lay_out_object(w, 0x100);
        w.write_u8(settings + 0xe4, 44);
        // Laid out without teams, so it also serves as the club for which club_team0_competition
        // answers none.
        policy_club = synthetic::lay_out_g1_club(w, {.id = 6});
        w.write_u64(policy_club + 0x100, settings);

        other = synthetic::lay_out_g1_club(w, {.id = 7});
        record_person = synthetic::lay_out_dated_record_person(w, MODULE_BASE, rvas, {.team = team}).person;
        // Today, day 100, lies between its begin on day 1 and its end on day 300. The two clubs
        // are not interchangeable: person_record_lookup finds the record for other then club, and
        // answers 0x0 when they are swapped.
        record = synthetic::lay_out_dated_record(w, {.club = other,
                                                     .second_club = club,
                                                     .person = record_person,
                                                     .begins = {1, 2027},
                                                     .ends = {300, 2027},
                                                     .type = 1});
        const std::uint64_t list[] = {record};
        synthetic::write_dated_record_list(w, MODULE_BASE, rvas, list);
        std::vector<std::uint64_t> type_targets(17, 0x3758500);
        type_targets[0] = 0x3758439;
        synthetic::lay_out_g1_jump_table(w, MODULE_BASE, rvas, 0x50466f0, type_targets);
        person = synthetic::lay_out_object(w, 0x40);
        const std::uint64_t vbtable = synthetic::lay_out_object(w, 0x10);
        // The displacement counts from person + 8, where the vbtable pointer is stored, and not
        // from the start of the object: person + 8 + (record_person - 8 - person) is
        // record_person. The cast keeps the low 32 bits of that distance.
        w.write_u32(vbtable + 4, static_cast<std::uint32_t>(record_person - 8 - person));
        w.write_u64(person + 8, vbtable);
    }
};

TEST(MemoryProbeQuery, PortLinesAnswerTheSharedQueries) {
    World world;
    // The lookup keeps its index when it moves to the alternative array: index 2 gives alt + 2 * 8
    // = alt + 16, not the start of alt, and -1 gives none. collect_range stops before its end
    // index, so 1 to 3 yields 0x11 and 0x12 and 2 to 2 is empty. The score -100000 comes back
    // although the person is at NOWHERE, so he is not needed for it; a score of 0 does need him
    // and is refused.
    const Case cases[] = {
        {"global_table_lookup: the main array, past it the alternative one, past both none",
         fmt::format("port global_table_lookup {0:#x} 1\nport global_table_lookup {0:#x} 2\n"
                     "port global_table_lookup {0:#x} 3\nport global_table_lookup {0:#x} -1\n",
                     TABLE_GLOBAL),
         fmt::format("value {}\nvalue {}\nvalue none\nvalue none\n", hex(world.main + 8),
                     hex(world.alt + 16))},
        {"club_team0_competition: the team then its competition",
         fmt::format("port club_team0_competition {}\nport club_team0_competition {}\n", hex(world.club),
                     hex(world.policy_club)),
         fmt::format("value {} {}\nvalue none\n", hex(world.team), hex(world.competition))},
        {"record_list_score and person_linked_to over one list",
         fmt::format("port record_list_score {0} {1} 0 0 0\nport record_list_score {0} {2} 0 0 0\n"
                     "port person_linked_to {0} {1}\nport person_linked_to {0} {2}\n",
                     hex(world.object), hex(world.club), hex(world.other)),
         "value 7500\nvalue 0\nvalue true\nvalue false\n"},
        {"collect_range: the items, none, or the label of a failed read",
         fmt::format("port collect_range {0} 1 3 stage_items\nport collect_range {0} 2 2 stage_items\n"
                     "port collect_range {1} 0 1 stage_items\n",
                     hex(world.items), NOWHERE),
         "value 0x11 0x12\nvalue empty\nrefusal stage_items\n"},
        {"own_club_nation and person_league_nation pass a ruled-out score",
         fmt::format("ctx {} {} 0 100 2027 0 0 0\nport own_club_nation -100000\n"
                     "port person_league_nation 3 1 -100000\nport own_club_nation 0\n",
                     NOWHERE, hex(world.club)),
         "value -100000\nvalue -100000\nrefusal person vbtable\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeQuery, PortLinesAnswerThePersonAccessorsAndRecords) {
    World world;
    // Day 100 less day 70 is 30, and the same day of 2026 is 365 days back because 2026 is no leap
    // year. Over one record, record_jump_table gives 100000 when its last argument is 9 and 0 when
    // it is 8. record_jump_entry takes no arguments of its own: the person, the club, the date and
    // the closing 3 and 9 come from the ctx line.
    const Case cases[] = {
        {"evaluator_contract_kind, contract_flags_57, club_policy_byte",
         fmt::format("port evaluator_contract_kind {}\nport contract_flags_57 {}\nport contract_flags_57 {}\n"
                     "port club_policy_byte {} 2\n",
                     hex(world.contract), hex(world.flags_contract), hex(world.contract),
                     hex(world.policy_club)),
         "value 1\nvalue 9\nrefusal contract vt+0x120\nvalue 44\n"},
        {"days_since_date: from today, day 100 of 2027",
         "port days_since_date 70 2027\nport days_since_date 100 2026\n", "value 30\nvalue 365\n"},
        {"person_current_team of nowhere", fmt::format("port person_current_team {}\n", NOWHERE),
         "refusal person vbtable\n"},
        {"person_record_lookup and record_jump_table",
         fmt::format("port person_record_lookup {0} {1} {2}\nport person_record_lookup {0} {2} {1}\n"
                     "port record_jump_table {3} {2} {1} 3 9\nport record_jump_table {3} {2} {1} 3 8\n",
                     hex(world.record_person), hex(world.other), hex(world.club), hex(world.person)),
         fmt::format("value {}\nvalue 0x0\nvalue 100000\nvalue 0\n", hex(world.record))},
        {"record_jump_entry: the record with any second club counts",
         fmt::format("ctx {} {} 0 100 2027 0 3 9\nport record_jump_entry\n", hex(world.person),
                     hex(world.other)),
         "value 100000\n"},
        {"person_team_field, staff_contract_team and staff_contract_vt50 of nowhere",
         fmt::format(
             "port person_team_field {0}\nport staff_contract_team {0}\nport staff_contract_vt50 {0}\n",
             NOWHERE),
         "refusal person vt+0x228\nrefusal person vt+0x3f0\nrefusal staff contract vt+0x50\n"},
    };
    // A refusal ends its own line and not the script: in the first case club_policy_byte still
    // answers 44 after contract_flags_57 was refused.
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeQuery, PortLinesRefuseMalformedArguments) {
    // The errors quote the word as it was written, so 0x100 stays in hex; it is the first number
    // too large for a byte.
    const BadLine cases[] = {
        {"port global_table_lookup 0x5820778", "global_table_lookup needs an index"},
        {"port collect_range 0x1000 0 1", "collect_range needs a label"},
        {"port person_league_nation 3 1", "person_league_nation needs a score"},
        {"port record_jump_table 0 0 0 3 0x100", "a fifth argument is out of range (0x100)"},
        {"port club_policy_byte 0x1000", "club_policy_byte needs a fifth argument"},
        {"port record_jump_entry 5", "unexpected word \"5\" after the arguments of record_jump_entry"},
    };
    // The valid line that accompanies each bad one has no game date to read here, so its expected
    // answer is a refusal and not 30.
    for (const auto& c : cases)
        expect_bad_line(c, "port days_since_date 70 2027", "refusal today day\n");
}

} // namespace
} // namespace memory_probe_query_test
