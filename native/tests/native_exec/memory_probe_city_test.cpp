// The probe's port lines for the competition season gate and the city and nationality term.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

namespace memory_probe_city_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;
namespace synthetic = tessary::testkit::synthetic;

// The expected text holds one answer for each port line, in script order, and the ctx line prints
// nothing. A refusal does not end the script, because the port line after it is still answered. No
// memory is laid out here, so a refused read shows what a routine looks at first.
TEST(MemoryProbeCity, PortLinesAnswerOrRefuseWithTheFirstRead) {
    const std::string ctx = "ctx " + NOWHERE + " " + NOWHERE + " 0 0 0 0 0 0\n";
    // A score of 7 leads on to reads and so to refusals, while -100001 and -100000 come back
    // unchanged although the ctx line's club is just as unreadable. The floor check therefore has
    // to stay ahead of the reads.
    const Case cases[] = {
        {"the terms on the ctx line's club",
         ctx + "port contract_competition_nation 0 7\nport club_city_nationality " + NOWHERE + " 7\n",
         "refusal club teams\nrefusal CLUB +0x16a\n"},
        {"scores below their floors return at once",
         ctx + "port contract_competition_nation 0 -100001\nport club_city_nationality 0 -100000\n",
         "value -100001\nvalue -100000\n"},
        {"the rejoin entries read the ctx line's person first",
         ctx + "port city_rejoin_entry 7\nport competition_rejoin_entry 7\n",
         "refusal person vbtable\nrefusal person vbtable\n"},
        {"the lookups",
         "port person_nation_entry " + NOWHERE + " 0\nport club_nation_slot " + NOWHERE +
             "\nport team_city " + NOWHERE + "\n",
         "refusal 0xfa37c0: person class not transcribed\nrefusal club nation\nrefusal team +0x78\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeCity, TeamCityAndTheNationSlotOnLaidOutClubs) {
    ScriptLayout layout;
    auto& writer = layout.writer();
    const std::uint64_t city = synthetic::lay_out_object(writer, 0x60);
    const std::uint64_t club = synthetic::lay_out_g1_club(writer, {.byte_b9 = 1});
    const std::uint64_t first = synthetic::lay_out_g1_team(writer, {.club = club});
    // No city path is written for this team, so its answer has to come through its club's team
    // list.
    const std::uint64_t reserve = synthetic::lay_out_g1_team(writer, {.club = club});
    const std::uint64_t home = synthetic::lay_out_object(writer, 0x70);
    // The city is two steps from the first team: team +0x78 gives home, and home +0x60 gives the
    // city.
    writer.write_u64(home + 0x60, city);
    writer.write_u64(first + 0x78, home);
    const std::uint64_t teams = synthetic::lay_out_object(writer, 0x10);
    writer.write_u64(teams, first);
    writer.write_u64(teams + 8, reserve);
    // The end bound is begin + 0x10, two pointers of 8 bytes. The order of the entries matters,
    // since the first one is the team whose city the reserve takes.
    synthetic::write_vector_bounds(writer, club + 0x18, teams, teams + 0x10);
    const std::uint64_t entry = synthetic::lay_out_object(writer, 0x10);
    const std::uint64_t nation = synthetic::lay_out_object(writer, 0x200);
    // The slot lookup goes from club +0xd8 to the nation and answers the pointer stored at nation
    // +0x110, not the nation itself.
    writer.write_u64(nation + 0x110, entry);
    writer.write_u64(club + 0xd8, nation);
    expect_answers(layout, {"a reserve team takes its first team's city",
                            fmt::format("port team_city {0}\nport team_city {1}\nport club_nation_slot {2}\n",
                                        hex(reserve), hex(first), hex(club)),
                            "value " + hex(city) + "\nvalue " + hex(city) + "\nvalue " + hex(entry) + "\n"});
}

TEST(MemoryProbeCity, LinesWithoutTheirArgumentsAreRefused) {
    // Where a line has some of its arguments, the message names the first one that is absent.
    const BadLine cases[] = {
        {"port club_city_nationality 0x10", "club_city_nationality needs a score"},
        {"port contract_competition_nation", "contract_competition_nation needs an other club"},
        {"port person_nation_entry 0x10", "person_nation_entry needs a team-club flag (0 or 1)"},
        {"port city_rejoin_entry", "city_rejoin_entry needs a score"},
    };
    // The well-formed line needs no memory lines, as its expected answer is itself a refusal.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port team_city 0x10", "refusal team +0x78\n");
}

} // namespace
} // namespace memory_probe_city_test
