/*
 * Checks, against synthetic game memory, two functions that depend on a manager: one gathers three
 * base addresses into a fixed byte record, the other tells whether a club's first team has a
 * manager of a known class. Each test writes its objects through the memory's writer, calls the
 * function and compares a value or a refusal label. The label tells which read or class check
 * stopped the work, so refusals are pinned as exactly as values. Objects are laid out from the
 * inside out, manager, team, club, since each layout takes the address of the one before.
 */
#include "interest27/staff_select/manager_link.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::staff_select::manager_link_test {
namespace {

using namespace testkit::synthetic;
using native::gate1_fixture::build_name;
using native::gate1_fixture::BUILDS;
using native::score_fixture::Build;
using native::score_fixture::MODULE;
using native::score_fixture::outcome;
using native::score_fixture::ScoreMemory;
using native::score_fixture::UNKNOWN_RVA;

TEST(ManagerLink, HoldsThePersonsBasesTheManagersAndWhatTheScanWants) {
    for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
        ScoreMemory m(Build::Reference);
        const G1Person person =
            lay_out_g1_person(m.writer, MODULE, m.rvas, {.layout = layout, .vtordisp = 0x10});
        const G1Manager manager = lay_out_g1_manager(m.writer, MODULE, m.rvas, {});
        const Ported<ManagerLinkRecord> record =
            staff_select_manager_link(m.memory, person.person, manager.manager);
        ASSERT_TRUE(record.has_value()) << record.error().text();
        EXPECT_EQ(*record, (ManagerLinkRecord{.person_base = person.vbase2,
                                              .person_sub_object = person.sub_object,
                                              .manager_base = manager.sub_object}));

        // The fields can be right while the byte form is wrong, so the offsets are checked
        // separately. The lambda puts eight bytes together lowest first, which pins the record as
        // little-endian whatever the host's own order.
        const std::array<std::uint8_t, ManagerLinkRecord::SIZE> bytes = record->bytes();
        auto u64_at = [&](std::size_t at) {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < 8; ++i)
                value |= std::uint64_t{bytes[at + i]} << (8 * i);
            return value;
        };
        EXPECT_EQ(u64_at(0x0), person.vbase2);
        EXPECT_EQ(u64_at(0x8), person.sub_object);
        EXPECT_EQ(u64_at(0x10), manager.sub_object);
        EXPECT_EQ(u64_at(0x18), 0U);
        // The tail begins after four 8-byte words. Its eleven expected bytes also pin SIZE at
        // 0x2b, because vectors of different lengths are unequal.
        const std::vector<std::uint8_t> tail(bytes.begin() + 0x20, bytes.end());
        EXPECT_EQ(tail, (std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff, 0x1e, 0x00, 0xf1, 0x03, 0x00, 0x01,
                                                   0x00}));
    }
}

TEST(ManagerLink, RefusesWithTheLabelOfTheBaseItCannotReach) {
    ScoreMemory m(Build::Reference);
    const G1Manager manager = lay_out_g1_manager(m.writer, MODULE, m.rvas, {});
    EXPECT_EQ(staff_select_manager_link(m.memory, 0x10, manager.manager).error().text(), "person vbtable");

    // A person table whose byte-8 entry can be read and whose byte-4 entry cannot: B fails after A.
    const std::uint64_t page = (m.object(0x3000) + 0xfff) & ~std::uint64_t{0xfff};
    // The table straddles two pages: entry 4 falls at page + 0xffc, in the page made unreadable,
    // and entry 8 at page + 0x1000, the start of the next. The 0x3000 bytes cover up to 0xfff lost
    // to rounding up plus both pages.
    const std::uint64_t table = page + 0x1000 - 8;
    const std::uint64_t person = m.object(0x20);
    m.writer.write_u64(person + 8, table);
    m.memory.make_unreadable(page);
    EXPECT_EQ(staff_select_manager_link(m.memory, person, manager.manager).error().text(),
              "person vbtable[4]");

    const G1Person whole = lay_out_g1_person(m.writer, MODULE, m.rvas, {});
    EXPECT_EQ(staff_select_manager_link(m.memory, whole.person, 0x10).error().text(), "manager vbtable");
}

TEST(FirstTeamManagerCheck, AManagerWhoseSlot6a0AnswersAnObject) {
    // The defaults describe the case that answers true, so a row names only what departs from it.
    struct Case {
        const char* name;
        bool team = true;
        std::uint8_t team_type = 0;
        bool manager = true;
        std::uint64_t slot_6a0 = 0xf706b0;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {.name = "a manager of the known class", .expected = "true"},
        {.name = "the class without an object", .slot_6a0 = 0x5ff820, .expected = "false"},
        {.name = "another class",
         .slot_6a0 = UNKNOWN_RVA,
         .expected = "person vt+0x6a0: untranscribed class"},
        {.name = "no manager", .manager = false, .expected = "false"},
        {.name = "no team", .team = false, .expected = "false"},
        {.name = "a team of another type",
         .team_type = 1,
         .expected = "0x120c4d0 (first team +0x28 != 0) not transcribed"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            // Left empty when the row has no manager, so that no class slot exists to be asked and
            // the answer must come from the team alone.
            std::optional<std::uint64_t> manager;
            if (c.manager)
                manager = lay_out_g1_manager(m.writer, MODULE, m.rvas, {.slot_6a0 = c.slot_6a0}).manager;
            std::vector<std::uint64_t> teams;
            if (c.team)
                teams.push_back(lay_out_g1_team(m.writer, {.byte_28 = c.team_type, .manager = manager}));
            const std::uint64_t club = lay_out_g1_club(m.writer, {.teams = teams});
            EXPECT_EQ(outcome(first_team_manager_check(m.memory, MODULE, club)), c.expected)
                << c.name << " " << build_name(build);
        }

    // An unreadable club is a refusal, unlike a readable club without teams, which answers false.
    ScoreMemory empty(Build::Reference);
    EXPECT_EQ(outcome(first_team_manager_check(empty.memory, MODULE, 0x10)), "club teams");
}

} // namespace
} // namespace tessary::interest27::staff_select::manager_link_test
