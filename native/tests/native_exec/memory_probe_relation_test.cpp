#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the person links and relations term and the club record lookup, over game
// objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_relation_test {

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

// One world for every routine, in the reference build; today in the game is day 100 of 2026.
struct World {
    ScriptLayout layout;
    // The evaluated club, and the club the person would leave, whose relation of value 10 toward him
    // weighs 5 x 10 x 20 against his +0x260 of 50 below its first team's 100.
    std::uint64_t club = 0, other = 0;
    // A person of weight 10 whose own relation of value 50 with the club adds 5000.
    synthetic::G1Person person;
    // His contract with the other club, graded 7 by its kind: ending 200 days from today, and 199.
    std::uint64_t contract = 0, near_contract = 0;
    // A person sub-object, a club's first team, the record of both (kind 2, lazy value 5) and one of the
    // class only the manager form knows, each in a record table the club's index numbers 0.
    std::uint64_t record_person = 0, team = 0, record = 0, manager_record = 0, table = 0, manager_table = 0;

    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100, 2026});
        synthetic::write_global_f64(w, MODULE_BASE, rvas, 0x4d905d0, 1.0);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x5046294, 7);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c353, 0);

        club = synthetic::lay_out_g1_club(w, {.id = 5});
        const synthetic::G1PersonRelation relations[] = {{.target = club, .kind = 3, .value = 50}};
        person = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas, {.player_list = synthetic::lay_out_g1_person_relations(w, relations)});
        synthetic::write_g1_person_relation_bytes(w, person, 10, 0);
        synthetic::write_person_260(w, person, 50);
        const std::uint64_t other_team = synthetic::lay_out_g1_team(w, {.id = 9, .value_a8 = 100});
        other = synthetic::lay_out_g1_club(w, {.id = 6, .teams = {other_team}});
        const synthetic::G1ClubRelation toward[] = {
            {.target = person.sub_object, .kind = 3, .type = 1, .value = 10}};
        synthetic::write_g1_club_relations(w, other, toward);
        contract = synthetic::lay_out_relation_contract(w, MODULE_BASE, rvas,
                                                        {.date = {.day = 300, .year = 2026}, .kind_54 = 1});
        near_contract = synthetic::lay_out_relation_contract(
            w, MODULE_BASE, rvas, {.date = {.day = 299, .year = 2026}, .kind_54 = 1});

        record_person = synthetic::lay_out_record_person(w, 42);
        team = synthetic::lay_out_g1_team(w, {.id = 8});
        const std::uint64_t owner = synthetic::lay_out_g1_club(w, {.id = 7, .teams = {team}});
        w.write_u64(team + 0x30, owner);
        const std::int32_t numbers[] = {0};
        synthetic::write_club_record_index(w, owner, numbers);
        record = synthetic::lay_out_club_record(w, MODULE_BASE, rvas,
                                                {.person = record_person, .team = team, .lazy_value = 5});
        manager_record = synthetic::lay_out_club_record(
            w, MODULE_BASE, rvas,
            {.kind_rva = 0xc28580, .person = record_person, .team = team, .lazy_value = 5});
        table = synthetic::lay_out_club_record_table(w, std::vector{record});
        manager_table = synthetic::lay_out_club_record_table(w, std::vector{manager_record});
    }

    std::string ctx() const { return fmt::format("ctx {:#x} {:#x} 0 100 2026 0 0 0\n", person.person, club); }
};

TEST(MemoryProbeRelation, PortLinesAnswerThePersonLinksAndRelationsTerm) {
    World world;
    const std::string other = hex(world.other);
    const Case cases[] = {
        {"person_links_relations: the other club, the contract, the score; the ctx line's person and club",
         world.ctx() +
             fmt::format("port person_links_relations {0} {1} 1000\nport person_links_relations {0} {2} "
                         "1000\nport person_links_relations 0 0 1000\nport person_links_relations {0} "
                         "{1} -100000\n",
                         other, hex(world.contract), hex(world.near_contract)),
         "value 5000\nvalue 6000\nvalue 6000\nvalue -100000\n"},
        {"person_links_relations: a person nothing lies at",
         fmt::format("ctx {} {:#x} 0 100 2026 0 0 0\nport person_links_relations 0 0 1000\n", NOWHERE,
                     world.club),
         "refusal person vbtable\n"},
        {"days_until_date: the day word and the year",
         "port days_until_date 300 2026\nport days_until_date 100 2126\nport days_until_date 50 2026\n",
         "value 200\nvalue 30000\nvalue -50\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRelation, PortLinesAnswerTheClubRecordLookupInBothForms) {
    World world;
    const std::string person = hex(world.record_person), team = hex(world.team), table = hex(world.table),
                      manager_table = hex(world.manager_table);
    const std::string unknown = "refusal record vt+0x70: untranscribed class\n";
    const Case cases[] = {
        {"club_record_lookup: the form, the record table, the person, the first team",
         fmt::format(
             "port club_record_lookup manager {0} {1} {2}\nport club_record_lookup slot19 {0} {1} {2}\n"
             "port club_record_lookup manager {3} {1} {2}\nport club_record_lookup slot19 {3} {1} {2}\n",
             table, person, team, manager_table),
         fmt::format("value {0}\nvalue {0}\nvalue {1}\n", hex(world.record), hex(world.manager_record)) +
             unknown},
        {"club_record_lookup: a null person answers 0, a null team refuses",
         fmt::format("port club_record_lookup manager {0} 0 0\nport club_record_lookup slot19 {0} {1} 0\n",
                     NOWHERE, person),
         "value 0x0\nrefusal 0x1a90dc0 @0x1a90e43: null team (person vt+0x438 path) not ported\n"},
        {"record_kind: the form and the record",
         fmt::format(
             "port record_kind manager {0}\nport record_kind manager {1}\nport record_kind slot19 {1}\n"
             "port record_kind slot19 {2}\n",
             hex(world.record), hex(world.manager_record), NOWHERE),
         "value 2\nvalue 10\n" + unknown + "refusal record vt+0x70\n"},
        {"record_lazy_value: the record",
         fmt::format("port record_lazy_value {}\nport record_lazy_value {}\n", hex(world.record), NOWHERE),
         "value 0x5\nrefusal record +0x50\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRelation, MalformedArgumentsEndTheRun) {
    const BadLine cases[] = {
        {"port person_links_relations 0x1000 0x2000", "person_links_relations needs a score"},
        {"port person_links_relations 0x1000 0x2000 2147483648", "a score is out of range (2147483648)"},
        {"port days_until_date 0x10000 2026", "a day word is out of range (0x10000)"},
        {"port days_until_date 300", "days_until_date needs a year"},
        {"port club_record_lookup manager 0x1000 0x2000", "club_record_lookup needs a first team"},
        {"port club_record_lookup other 0x1000 0x2000 0x3000", "the record lookup form is manager or slot19"},
        {"port record_kind", "record_kind needs a record lookup form"},
        {"port record_kind slot19", "record_kind needs a record"},
        {"port record_lazy_value 0x1000 1", "unexpected word \"1\" after the arguments of record_lazy_value"},
    };
    for (const auto& c : cases)
        expect_bad_line(c, "port record_lazy_value 0x10", "refusal record +0x50\n");
}

} // namespace

} // namespace memory_probe_relation_test
