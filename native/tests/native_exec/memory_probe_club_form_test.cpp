/*
 * Runs scripts of port lines against one small world of game objects and compares the printed
 * answers with fixed text. The World constructor writes the objects through the layout's writer
 * and keeps the addresses that the tests put into their lines. From the club, pointers lead to the
 * first team, and from there to the competition with its season and to the objective object. A ctx
 * line sets the person, club, date and flags for the port lines that follow it, so it has to come
 * first. The last test covers lines with absent or unusable arguments and needs no world.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the club form and playing-style terms, over a club, its first team and its
// objectives and a candidate that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_club_form_test {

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

// One world for every routine, in the reference build: a club whose first team plays in a live season,
// with an objective object of form 80 and one vision objective of code 150; a candidate of group 6.
struct World {
    // The constructor fills this through its writer, and the tests pass it to expect_answers with
    // their cases, so the addresses below have meaning only together with this layout.
    ScriptLayout layout;
    synthetic::BuildRvas rvas = synthetic::reference_rvas();
    std::uint64_t club = 0, season = 0, objective = 0, candidate = 0;

    World() {
        synthetic::GameWriter& w = layout.writer();
        auto object = [&](std::uint64_t size) { return synthetic::lay_out_object(w, size); };
        // Writes the pointers into a new block and stores the block's begin and end at the given
        // address. The block has 8 spare bytes, so an empty list still gets an allocation: one
        // item takes 16 bytes, with the end at begin + 8.
        auto vector_at = [&](std::uint64_t where, const std::vector<std::uint64_t>& items) {
            const std::uint64_t begin = w.allocate(8 * items.size() + 8);
            for (std::size_t i = 0; i < items.size(); ++i)
                w.write_u64(begin + 8 * i, items[i]);
            synthetic::write_vector_bounds(w, where, begin, begin + 8 * items.size());
        };
        club = object(0x100);
        const std::uint64_t team0 = object(0x100);
        const std::uint64_t competition = object(0x100);
        season = object(0x500);
        const std::uint64_t holder = object(0x100);
        objective = object(0x100);
        vector_at(club + 0x18, {team0});
        // The team points back to its club, so the link can be followed from either side.
        w.write_u64(team0 + 0x30, club);
        w.write_u64(team0 + 0x50, competition);
        w.write_u64(competition + 0xb0, season);
        // The objective object hangs off the team by way of holder: team +0xa0, then holder +0xc8.
        w.write_u64(team0 + 0xa0, holder);
        w.write_u64(holder + 0xc8, objective);
        w.write_u8(objective + 0x74, 1);
        // This is the byte that club_form reads when it is given the objective's address, hence
        // the answer 80.
        w.write_u8(objective + 0xcb, 80);
        const std::uint64_t list = object(0x20);
        const std::uint64_t vision = object(0x40);
        w.write_u8(vision + 0x38, 1);
        w.write_u8(vision + 0x2c, 150);
        w.write_u8(vision + 0x2d, 4);
        // The vector bounds lie at the start of the list object, and the objective points to that
        // object. This is one step more than for the club's teams, whose bounds lie inside the
        // club.
        vector_at(list, {vision});
        w.write_u64(objective + 0x78, list);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c350, 0);
        synthetic::write_global_u32(w, MODULE_BASE, rvas, 0x5820e58, 5);
        const std::uint64_t manager = object(0x40);
        // The object's first word is its table, whose slot 0x78 holds the routine. The global
        // written next makes the object reachable.
        w.write_u64(manager, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x78, 0x1bcc510}}));
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x581f5c8, manager);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c4c130, 0.5F);
        // Group 6's attributes at 20, the others at 1; C +0x260 300.
        std::map<std::uint8_t, std::uint8_t> bytes;
        // The map's keys are offsets less 0x150, so 0x15f becomes 15 and 0x194 becomes 68. That is
        // 54 attributes, and the keys fit in a byte.
        for (std::uint16_t offset = 0x15f; offset <= 0x194; ++offset)
            bytes[static_cast<std::uint8_t>(offset - 0x150)] = 1;
        // This has to follow the loop above, which would otherwise set these five back to 1.
        for (std::uint16_t offset : {0x179, 0x160, 0x175, 0x193, 0x189})
            bytes[static_cast<std::uint8_t>(offset - 0x150)] = 20;
        synthetic::G1PersonLayout person;
        person.candidate = synthetic::G1CandidateFields{.attributes = bytes, .value_260 = 300};
        candidate = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, person).person;
    }

    // The ctx line of an evaluation of the candidate by the club.
    std::string context() const {
        // The flags are the sixth field, here 0. The relations case writes its own ctx line to put
        // 256, bit 8, there.
        return fmt::format("ctx {} {} 0 200 2026 0 0 0\n", hex(candidate), hex(club));
    }
};

TEST(MemoryProbeClubForm, PortLinesAnswerTheFormAndObjectiveTerms) {
    World world;
    const std::string club = hex(world.club);
    const std::string person = hex(world.candidate);
    // In the relations case the second ctx line replaces the first for the line after it, and the
    // score of 1000 then comes back unchanged instead of as 3000. The sum over 0x179 and 0x160 is
    // 20 + 20 = 40. With the flag at 1 the three offsets answer 9, not the plain sum of 41.
    const Case cases[] = {
        {"club_relations_form for the club itself, and under flag bit 8",
         world.context() + "port club_relations_form " + club + " 1000\n" +
             fmt::format("ctx {} {} 0 200 2026 256 0 0\n", person, club) + "port club_relations_form " +
             club + " 1000\n",
         "value 3000\nvalue 1000\n"},
        {"club_form, competition_live and relation_target_club",
         fmt::format(
             "port club_form {}\nport club_form {}\nport competition_live {}\nport relation_target_club {}\n",
             hex(world.objective), NOWHERE, hex(world.season), NOWHERE),
         "value 80\nrefusal club form +0xcb\nvalue true\nrefusal relation target vt+0x238\n"},
        {"getter_field_address", "port getter_field_address " + NOWHERE + " 0x100 0x80\n",
         "refusal vtordisp\n"},
        {"club_objective_test with no other club and with one the probe cannot read",
         world.context() + "port club_objective_test 0 1000\nport club_objective_test " + NOWHERE + " 1000\n",
         "value 1150\nrefusal OTHER id\n"},
        {"person_attribute_group and sum_person_attributes",
         fmt::format("port person_attribute_group {0}\nport sum_person_attributes {0} 0 0x179,0x160\n"
                     "port sum_person_attributes {0} 1 0x179,0x160,0x15f\nport person_attribute_group {1}\n",
                     person, NOWHERE),
         "value 6\nvalue 40\nvalue 9\nrefusal C +0x278\n"},
    };
    for (const Case& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeClubForm, LinesWithoutTheirArgumentsAreRefused) {
    // A trailing comma leaves an empty last item, which is refused as a number and not skipped.
    // The offset 0x10000 is one above the largest 16-bit value.
    const BadLine cases[] = {
        {"port club_relations_form 0x10", "club_relations_form needs a score"},
        {"port getter_field_address 0x10 0x100", "getter_field_address needs a field offset"},
        {"port sum_person_attributes 0x10 1", "sum_person_attributes needs attribute offsets"},
        {"port sum_person_attributes 0x10 1 0x160,", "\"\" is not a number"},
        {"port sum_person_attributes 0x10 1 0x10000", "an attribute offset is a 16-bit value"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port club_form " + NOWHERE, "refusal club form +0xcb\n");
}

} // namespace

} // namespace memory_probe_club_form_test
