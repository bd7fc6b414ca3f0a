#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the staff selection's entries, the club rater and the role holder, over game
// objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_role_test {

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

constexpr std::int32_t SEASON = 4711;

// One world in the reference build: a club whose first team's manager marks it, whose role list names the
// holders of jobs 162 and 150 (both under contract with it), and a child club linked to it (kind 4) whose
// first team's manager does not mark it and which has no role list of its own.
struct World {
    ScriptLayout layout;
    std::uint64_t club = 0, child = 0, first = 0, roles = 0, x = 0;
    synthetic::StaffMember searcher, rater;

    synthetic::StaffMember member(std::uint64_t team) {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        const std::uint64_t contract = synthetic::lay_out_staff_job_contract(
            w, MODULE_BASE, rvas, {.primary_team = team, .primary_job = 2});
        return synthetic::lay_out_staff_member(w, MODULE_BASE, rvas, {.contract = contract});
    }

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::write_global_u32(w, MODULE_BASE, rvas, 0x5820e58, SEASON);
        const std::uint8_t parent_jobs[] = {138};
        synthetic::lay_out_role_holder_tables(w, MODULE_BASE, rvas, parent_jobs);
        synthetic::lay_out_classed_date_object(w, MODULE_BASE, rvas);
        synthetic::lay_out_staff_job_tables(w, MODULE_BASE, rvas);
        const synthetic::TeamGate gate = synthetic::lay_out_team_gate(w, {.competition_id = SEASON});
        x = gate.x;

        club = synthetic::lay_out_staff_club(w, MODULE_BASE, rvas, {});
        const std::uint64_t marking = synthetic::lay_out_g1_manager(w, MODULE_BASE, rvas, {}).manager;
        first =
            synthetic::lay_out_g1_team(w, {.club = club, .competition_50 = gate.holder, .manager = marking});
        const std::uint64_t teams = w.allocate(8);
        w.write_u64(teams, first);
        synthetic::write_vector_bounds(w, club + 0x18, teams, teams + 8);

        searcher = member(first);
        rater = member(first);
        const synthetic::RoleItemLayout items[] = {{.id = 0, .job = 162}, {.id = 1, .job = 150}};
        roles = synthetic::lay_out_role_list(w, items);
        synthetic::write_club_role_list(w, club, roles);
        const std::uint64_t people[] = {searcher.sub_object, rater.sub_object};
        synthetic::lay_out_staff_person_table(w, MODULE_BASE, rvas, people, {});

        const std::uint64_t plain =
            synthetic::lay_out_g1_manager(w, MODULE_BASE, rvas, {.slot_1a8 = 0xfd0190}).manager;
        const std::uint64_t child_team =
            synthetic::lay_out_g1_team(w, {.club = 1, .competition_50 = gate.holder, .manager = plain});
        child = synthetic::lay_out_staff_club(
            w, MODULE_BASE, rvas, {.teams = {child_team}, .links = {{.target = club, .type = 4}}});
    }
};

TEST(MemoryProbeRole, PortLinesAnswerTheEntriesAndTheClubRater) {
    World world;
    const std::string club = hex(world.club);
    const Case cases[] = {
        {"staff_select_team_rater: the holder, then the rater's sub-object; both 0 without a team",
         fmt::format("port staff_select_team_rater {}\nport staff_select_team_rater 0\n", hex(world.first)),
         fmt::format("value {} {}\nvalue 0x0 0x0\n", hex(world.searcher.sub_object),
                     hex(world.rater.sub_object))},
        {"rater_ops_club_rater and staff_select_rater_pick: the job-150 holder's slot 0x658 object",
         fmt::format("port rater_ops_club_rater {0}\nport staff_select_rater_pick {0} 3 0 1\n"
                     "port staff_select_rater_pick {1} 8 1 1\n",
                     club, NOWHERE),
         fmt::format("value {0}\nvalue {0}\nrefusal club vt+0xf0\n", hex(world.rater.staff))},
        {"rater_ops_first_team_manager and club_senior_team",
         fmt::format("port rater_ops_first_team_manager {0}\nport club_senior_team {0}\n", club),
         fmt::format("value true\nvalue {}\n", hex(world.first))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRole, PortLinesAnswerTheRoleHolderAndItsWalks) {
    World world;
    const std::string club = hex(world.club), child = hex(world.child), first = hex(world.first);
    const Case cases[] = {
        {"staff_select_role_holder: the club's own list; the child's walk reaches it",
         fmt::format("port staff_select_role_holder {0} 162 0 1 1\nport role_holder_link_walk {1} 150 0 1 1 "
                     "255\nport role_holder_link_walk {0} 151 0 0 1 255\n",
                     club, child),
         fmt::format("value {}\nvalue {}\nvalue 0x0\n", hex(world.searcher.sub_object),
                     hex(world.rater.sub_object))},
        {"parent_club_team_search: the type at its club; a club with a parent refuses",
         fmt::format("port parent_club_team_search {0} {2}\nport parent_club_team_search {1} {2}\n"
                     "port parent_club_team_search {1} 0\n",
                     club, child, first),
         "value 0\nrefusal 0x11729b0 parent-club team search (0x4940ed0) not transcribed\nvalue 255\n"},
        {"first_team_manager_flag, staff_club_parent_link, club_link_next",
         fmt::format("port first_team_manager_flag {0}\nport first_team_manager_flag {1}\n"
                     "port staff_club_parent_link {1}\nport staff_club_parent_link {0}\n"
                     "port club_link_next {1}\nport club_link_next {0}\n",
                     club, child),
         fmt::format("value true\nvalue false\nvalue true {0}\nvalue false 0x0\nvalue true {0}\n"
                     "value false 0x0\n",
                     club)},
        {"club_role_list, club_flag_163_bit4, team_link_gate",
         fmt::format("port club_role_list {0}\nport club_role_list {1}\nport club_flag_163_bit4 {0}\n"
                     "port team_link_gate {2}\nport team_link_gate {3}\n",
                     club, child, hex(world.x), NOWHERE),
         fmt::format("value {}\nvalue 0x0\nvalue false\nvalue true\nrefusal x +0x120\n", hex(world.roles))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRole, PortLinesRefuseMalformedArguments) {
    const BadLine cases[] = {
        {"port staff_select_team_rater", "staff_select_team_rater needs a team"},
        {"port staff_select_rater_pick 0x1000 8 2 1", "a check flag is out of range (2)"},
        {"port staff_select_role_holder 0x1000 162 0 1", "staff_select_role_holder needs an accept flag"},
        {"port role_holder_link_walk 0x1000 162 0 1 1 256", "a team type is out of range (256)"},
        {"port parent_club_team_search 0x1000", "parent_club_team_search needs a team"},
        {"port team_link_gate 0x1000 1", "unexpected word \"1\" after the arguments of team_link_gate"},
    };
    for (const auto& c : cases)
        expect_bad_line(c, "port club_flag_163_bit4 0", "refusal club +0x163\n");
}

} // namespace
} // namespace memory_probe_role_test
