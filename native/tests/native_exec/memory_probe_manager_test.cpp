#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the manager details, event lists and manager records, over game objects that
// the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_manager_test {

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

// One world in the reference build; today is day 100 of 2026. A club whose first team's human manager
// keeps a staff item of standing 850 for the person (key 42), the details' jump table leading levels 3 to
// 6 to +5000, +1000, at least 30000 and no change; an object whose event list holds an event of day 60
// (before the 30 days), one of day 80 and one of day 90 without references; the record constants.
struct World {
    ScriptLayout layout;
    synthetic::G1Manager manager;
    std::uint64_t club = 0, team = 0, person = 0, city = 0;
    std::uint64_t events_object = 0, old_event = 0, recent = 0, bare = 0;

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100, 2026});
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c350, 1);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c36a, 0);
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x580eaf0, 0);
        synthetic::lay_out_g1_jump_table(
            w, MODULE_BASE, rvas, 0x504668c,
            std::vector<std::uint64_t>{0x3755203, 0x375520a, 0x3755211, 0x375521c, 0x3755232});
        manager = synthetic::lay_out_g1_manager(w, MODULE_BASE, rvas, {});
        const std::uint64_t data = synthetic::lay_out_human_manager_items(w, manager, {{7, 1300}, {42, 850}});
        synthetic::write_human_attribute(w, data, 22, 812);
        const std::uint64_t service = synthetic::lay_out_object(
            w, 0x20, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0xa0, 0x389ece0}}));
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x581f308, service);
        team = synthetic::lay_out_g1_team(w, {.id = 8, .manager = manager.manager});
        club = synthetic::lay_out_g1_club(w, {.id = 5, .teams = {team}});
        city = synthetic::lay_out_object(w, 0x60);
        w.write_u64(club + 0xf8, city);
        person = synthetic::lay_out_object(w, 0x100);
        const std::uint64_t table = synthetic::lay_out_object(w, 0x10);
        w.write_u32(table + 4, 0x40);
        w.write_u64(person + 8, table);
        w.write_u32(person + 0x40 + 0x14, 42);

        const std::uint64_t target = synthetic::lay_out_event_target(w, 5);
        old_event = synthetic::lay_out_manager_event(
            w, {.date = {60, 2026}, .type = 1009, .refs = {{.target = target, .byte_8 = 1, .flags = 1}}});
        recent = synthetic::lay_out_manager_event(
            w, {.date = {80, 2026}, .type = 1009, .refs = {{.target = target, .byte_8 = 1, .flags = 1}}});
        bare = synthetic::lay_out_manager_event(w, {.date = {90, 2026}, .type = 1009});
        events_object = synthetic::lay_out_object(w, 0x40);
        const std::uint64_t events[] = {old_event, recent, bare};
        synthetic::lay_out_event_list(w, events_object, events);

        const std::pair<std::uint64_t, float> constants[] = {{0x4c643e0, 0.5F}, {0x4d8b628, 100.0F}};
        for (const auto& [rva, value] : constants)
            synthetic::write_global_f32(w, MODULE_BASE, rvas, rva, value);
    }
    std::string ctx() const { return fmt::format("ctx {:#x} {:#x} 0 100 2026 0 0 0\n", person, club); }
    // A manager-link record of the events' object, wanting type 1009 and reference byte 1.
    std::string record(std::uint64_t b = 0) const {
        return fmt::format("{:#x},{:#x},0,0,-1,30,1009,0,1,0", events_object, b);
    }
};

TEST(MemoryProbeManager, PortLinesAnswerTheEventLists) {
    World world;
    const std::string object = hex(world.events_object);
    const Case cases[] = {
        {"event_cutoff_date: the year then the day; back over a common year; a negative span",
         "port event_cutoff_date 30\nport event_cutoff_date -1\nu16 base+0x57ca3b8 10\n"
         "port event_cutoff_date 30\n",
         "value 2026 70\nvalue 1900 1\nvalue 2025 345\n"},
        {"event_list_by_date: newest first, stopping at the older event, without the bare one",
         fmt::format("port event_list_by_date {0} 30\nport event_list_by_date {0} 50\n"
                     "port event_list_by_date {1} 30\nport event_list_by_date {2} 30\n",
                     object, hex(world.city), NOWHERE),
         fmt::format("value {1}\nvalue {1} {0}\nvalue empty\nrefusal event list\n", hex(world.old_event),
                     hex(world.recent))},
        {"event_matches: the reference byte; the other objects of the record refuse a match",
         fmt::format("port event_matches {0} {1}\nport event_matches {0} {2}\nport event_matches {3} {1}\n",
                     hex(world.recent), world.record(), world.record(0x10), hex(world.bare)),
         "value true\nrefusal 0xd9bc10 reference resolution (registry) not ported\nvalue false\n"},
        {"manager_event_check: no person base, the event system unset, then set",
         fmt::format("port manager_event_check 0,0,0,0,-1,30,1009,0,1,0\nport manager_event_check {0}\n"
                     "u64 base+0x580eaf0 0x10\nport manager_event_check {0}\n",
                     world.record()),
         "value false\nrefusal G 0x580eaf0 not initialised\nvalue true\n"},
        {"manager_event_term: the event flag clear leaves s",
         world.ctx() + "port manager_event_term 700\nport manager_event_term -100001\n",
         "value 700\nvalue -100001\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeManager, PortLinesAnswerTheManagerDetails) {
    World world;
    const Case cases[] = {
        {"manager_details: level 5 raises 12000 to 30000 and keeps 45000; date mode 1 leaves s",
         world.ctx() + "port manager_details 12000\nport manager_details 45000\nu8 base+0x581c351 1\n"
                       "port manager_details 12000\n",
         "value 30000\nvalue 45000\nvalue 12000\n"},
        {"manager_job_club: the person's standing, in mode 1; a person without an item",
         fmt::format("port manager_job_club {0} {1} 1\nport manager_job_club {2} {1} 1\n", hex(world.person),
                     hex(world.manager.human), hex(world.club)),
         "value 5\nrefusal person vbtable[4]\n"},
        {"manager_human_object: 0x440 below an M without vtordisp",
         fmt::format("port manager_human_object {}\n", hex(world.manager.sub_object)),
         fmt::format("value {}\n", hex(world.manager.human))},
        {"competition_id_entry and the details' nation flag",
         fmt::format("port competition_id_entry {}\nport competition_id_entry {}\n"
                     "port details_competition_nation_flag {}\n",
                     hex(world.club), NOWHERE, NOWHERE),
         "value 0\nrefusal club teams\nrefusal competition +0x60\n"},
        {"club_city, team_chain_city, previous_club_proximity and previous_club_term",
         fmt::format("port club_city {}\nport team_chain_city {}\nport previous_club_proximity {} {}\n",
                     hex(world.club), hex(world.team), NOWHERE, hex(world.club)) +
             world.ctx() + "port previous_club_term -100001\n",
         fmt::format("value {}\nvalue 0x0\nrefusal person vbtable[4]\nvalue -100001\n", hex(world.city))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeManager, PortLinesAnswerTheManagerRecords) {
    World world;
    const Case cases[] = {
        {"jump_table_float_constant: -50, -75, nothing, 1 and -1",
         "port jump_table_float_constant 0x80000 1 0 25\nport jump_table_float_constant 0x100000 1 0 25\n"
         "port jump_table_float_constant 0x80000 1 0 0\nport jump_table_float_constant 0x8000000 0 0 39\n"
         "port jump_table_float_constant 0x8000000 0 0 -39\nport jump_table_float_constant 0x10200000 0 0 "
         "25\n",
         "value -50\nvalue -75\nvalue none\nvalue 1\nvalue -1\nvalue 1200\n"},
        {"human_attribute of the human manager",
         fmt::format("port human_attribute {} 22\n", hex(world.manager.manager)), "value 812\n"},
        {"manager_records, club_teams_manager: the floors; flag 0x400",
         world.ctx() + "port manager_records -100001\nport club_teams_manager -100000\n" +
             fmt::format("ctx {:#x} {:#x} 0 100 2026 0x400 0 0\nport manager_records 5\n", world.person,
                         world.club),
         "value -100001\nvalue -100000\nvalue 5\n"},
        {"find_manager_record: a first team of another kind has none; manager_record_current",
         fmt::format("u8 {:#x} 1\nport find_manager_record {} {} {}\nport manager_record_current {}\n",
                     world.team + 0x2f, NOWHERE, NOWHERE, hex(world.team), NOWHERE),
         "value none\nrefusal record +0x1bc\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeManager, BadPortLinesNameTheirArgument) {
    const BadLine cases[] = {
        {"port event_cutoff_date", "event_cutoff_date needs a day span"},
        {"port event_cutoff_date 40000", "a day span is out of range (40000)"},
        {"port event_matches 0x10 1,2", "a manager-link record is 10 fields joined by commas, not 2 (1,2)"},
        {"port jump_table_float_constant 1 2 3", "jump_table_float_constant needs a value"},
        {"port manager_job_club 0x10 0x10", "manager_job_club needs a mode byte"},
        {"port manager_details", "manager_details needs a score"},
    };
    for (const auto& c : cases)
        expect_bad_line(c, "port event_cutoff_date -1", "value 1900 1\n");
}

} // namespace
} // namespace memory_probe_manager_test
