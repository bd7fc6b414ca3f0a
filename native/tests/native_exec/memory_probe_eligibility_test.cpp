/*
 * Checks the probe's answers on whether a team's club and a counterpart club pass the eligibility
 * tables, and on the smaller routines behind that decision: excluded pairs, competition stage, row
 * keys, age windows and the person check. World links teams, clubs, nations and tables through
 * stored addresses, so the objects pointed to are built first. The tests put the addresses into
 * port lines for expect_answers. World writes no global for today, so the cases that judge an age
 * get the date from the ctx line in CTX.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the club and team eligibility tables, over game objects that the test kit's
// layout lays out as the script's own memory lines.
namespace memory_probe_eligibility_test {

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

// Today on the ctx line, and the birth date of a player of 16.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
// Built from the same constants as the player's birth date, so the script's today and his age move
// together.
const std::string CTX = fmt::format("ctx 0 0 0 {} {} 0 0 0\n", TODAY_DAY, TODAY_YEAR);

// One world for every routine, in the reference build: club 503's team (its owner club 40) against club
// 600, of nations 70 and 80 on continent 1 and in regions 1 and 2; club 775's switch excluding counterpart
// 40; a player of 16; the table owner's row for club 40 with the window 15 to 20 for nation 80.
struct World {
    ScriptLayout layout;
    std::uint64_t team = 0, counterpart = 0, club = 0, continent = 0, table_owner = 0, empty_owner = 0;
    std::uint64_t refused = 0, counterpart_135 = 0; // club 129's team and club 135
    std::uint64_t competition = 0, competition_team = 0, person_sub = 0, row = 0, sub_row = 0;

    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        continent = synthetic::lay_out_object(w, 0x20, 0, 1);
        const std::uint64_t club_nation = synthetic::lay_out_g1_nation(
            w, {.id = 70, .object_f0 = continent, .object_f8 = synthetic::lay_out_object(w, 0x20, 0, 1)});
        const std::uint64_t counterpart_nation = synthetic::lay_out_g1_nation(
            w, {.id = 80, .object_f0 = continent, .object_f8 = synthetic::lay_out_object(w, 0x20, 0, 2)});
        // The team does not point to the entry club directly: the way leads from the team to its
        // owner club, to that club's nation and to the nation's first entry. Each call builds its
        // own nation and owner, so the teams share no more than the entry passed in. A competition
        // of 0 leaves the team without one.
        auto team_of = [&w](std::uint64_t entry, std::uint32_t owner_id, std::uint64_t competition = 0) {
            const std::uint64_t nation = synthetic::lay_out_g1_nation(w, {.entries = {entry}});
            const std::uint64_t owner = synthetic::lay_out_g1_club(w, {.id = owner_id, .nation_d8 = nation});
            return synthetic::lay_out_g1_team(w, {.club = owner, .competition_50 = competition});
        };
        club = synthetic::lay_out_eligibility_club(w, {.id = 503, .nation = club_nation});
        counterpart = synthetic::lay_out_eligibility_club(w, {.id = 600, .nation = counterpart_nation});
        team = team_of(club, 40);
        refused = team_of(synthetic::lay_out_eligibility_club(w, {.id = 129, .nation = club_nation}), 41);
        counterpart_135 = synthetic::lay_out_eligibility_club(w, {.id = 135, .nation = counterpart_nation});
        // The switch lists 40 and not 41, which is why club_pair_excluded answers true for 775
        // with 40 and false for 775 with 41.
        const std::array<std::uint32_t, 1> excluded = {40};
        synthetic::lay_out_club_775_switch(w, MODULE_BASE, rvas, excluded);
        // Stage 2 sits on the border that team_competition_above is asked about: it is above 1 but
        // not above 2. A team without a competition answers false even for -1.
        competition = synthetic::lay_out_g1_competition(w, {.stage_1aa = 2});
        competition_team = team_of(club, 42, competition);
        // The birthday was ten days ago and the birth year is 16 years back, so the player is
        // exactly 16, inside the window from 15 to 20.
        person_sub = synthetic::lay_out_g1_person(
                         w, MODULE_BASE, rvas, {.birth_day = TODAY_DAY - 10, .birth_year = TODAY_YEAR - 16})
                         .vbase2;
        // The row is keyed by 40, the id of the team's owner club, and not by 503, the entry club.
        // The sub-row's 80 is the nation of the counterpart.
        const std::vector<synthetic::SortedClubRow> rows = {
            {.club_id = 40, .sub_rows = {{.nation_id = 80, .code = 1, .minimum = 15, .maximum = 20}}}};
        table_owner = synthetic::lay_out_table_owner(w, rows);
        empty_owner = synthetic::lay_out_table_owner(w, {});
        // Two rows of 16 bytes with the object's address at +8. The second row gets no address,
        // and club_row_key answers -1 for it.
        row = w.allocate(32); // a second row, without an object, after it
        w.write_u64(row + 8, counterpart);
        // This is the address of the table's first sorted row, the one sorted_row_key reads, not a
        // separate block. The write below touches byte +4 alone, so the key 40 stays intact for
        // that case.
        sub_row = layout.u64(table_owner + 0x650);
        w.write_u8(sub_row + 4, 254);
        // Table C gives counterparts of continent 1 the manager test, spared for the player (503 + his id 2
        // at +0xc, the high half of the pointer there, is a multiple of 5), whose age lies in its window.
        const std::array<synthetic::EligibilityRow, 1> table_c = {
            {{.code = 254, .maximum = 20, .minimum = 15, .object = continent}}};
        synthetic::write_eligibility_rows(w, club + 0x108, table_c);
    }
};

TEST(MemoryProbeEligibility, PortLinesAnswerTheTablesAndTheirSubRoutines) {
    World world;
    const std::string team = hex(world.team), counterpart = hex(world.counterpart);
    const std::string person = hex(world.person_sub);
    // Scripts that judge an age start with CTX; the others need no date. With the row for club 40
    // the player passes, while the empty owner leaves the decision to table C. In
    // club_pair_excluded the third word is the person flag: 129 and 135 are excluded in either
    // order and with either flag value, but 10 and 1437 only when it is 1. row_age_window takes
    // the maximum before the minimum, so at age 16 the pair 20 15 holds him and 15 14 does not.
    const Case cases[] = {
        {"club_team_table: the sorted table's window holds the player; without him table C's person test",
         CTX + fmt::format("port club_team_table {} {} {} 0 {}\nport club_team_table {} {} {} 0 0\n",
                           hex(world.table_owner), team, counterpart, person, hex(world.empty_owner), team,
                           counterpart),
         "value true\nvalue false\n"},
        {"club_team_table: an excluded pair, a team without a club, an unreadable counterpart",
         CTX + fmt::format("port club_team_table {} {} {} 0 0\nport club_team_table {} {} {} 0 0\n"
                           "port club_team_table {} {} {} 0 0\n",
                           hex(world.empty_owner), hex(world.refused), hex(world.counterpart_135),
                           hex(world.empty_owner), NOWHERE, counterpart, hex(world.empty_owner), team,
                           NOWHERE),
         "value false\nrefusal team club\nrefusal ENT id\n"},
        {"club_pair_excluded: the pairs both ways, the switch, the teams",
         "port club_pair_excluded 129 135 1 1\nport club_pair_excluded 135 129 0 1\n"
         "port club_pair_excluded 775 40 0 1\nport club_pair_excluded 775 41 0 1\n"
         "port club_pair_excluded 10 1437 1 122986\nport club_pair_excluded 10 1437 0 122986\n",
         "value true\nvalue true\nvalue true\nvalue false\nvalue true\nvalue false\n"},
        {
            "team_competition_above and team_competition_pair",
            fmt::format("port team_competition_above {} 1\nport team_competition_above {} 2\n"
                        "port team_competition_above {} -1\nport team_competition_pair {}\n"
                        "port team_competition_pair {}\nport team_competition_pair {}\n",
                        hex(world.competition_team), hex(world.competition_team), team, team,
                        hex(world.competition_team), NOWHERE),
            fmt::format("value true\nvalue false\nvalue false\nvalue false 0x0\nvalue true {}\n"
                        "refusal team +0x30\n",
                        hex(world.competition)),
        },
        {"club_row_key and sorted_row_key",
         fmt::format("port club_row_key {}\nport club_row_key {}\nport sorted_row_key {}\n"
                     "port sorted_row_key {}\n",
                     hex(world.row), hex(world.row + 0x10), hex(world.layout.u64(world.table_owner + 0x650)),
                     NOWHERE),
         "value 600\nvalue -1\nvalue 40\nrefusal G table key\n"},
        {"row_age_window and row_person_check",
         CTX + fmt::format("port row_age_window {} {} 1 20 15\nport row_age_window {} {} 1 15 14\n"
                           "port row_age_window {} {} 1 45 14\nport row_person_check {} {}\n"
                           "port row_person_check {} {}\n",
                           team, person, team, person, team, person, team, hex(world.sub_row), team, NOWHERE),
         "value true\nvalue false\nvalue true\nvalue false\nrefusal G row +4\n"},
    };
    for (const Case& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeEligibility, BadLinesNameTheArgument) {
    // No World is built, so the address 0x10 only fills a place and the words are what gets
    // judged. 128 is already too large for a maximum age, although it would fit an unsigned byte.
    const BadLine cases[] = {
        {"port club_team_table 0x10 0x10 0x10 0x10", "club_team_table needs a person sub-object"},
        {"port club_pair_excluded 1 2 2 3", "a person flag is out of range (2)"},
        {"port row_age_window 0x10 0x10 1 128 15", "a maximum age is out of range (128)"},
        {"port row_person_check 0x10", "row_person_check needs a sub-row"},
    };
    // The pair 129 and 135 is recognised from the numbers alone, so this good line can be answered
    // without any laid-out memory; a pair with 775 would need the switch that World writes.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port club_pair_excluded 129 135 1 1", "value true\n");
}

} // namespace
} // namespace memory_probe_eligibility_test
