/*
 * Tests how staff are chosen for a job, by running port lines over a prepared club and comparing
 * the printed answers. World creates the club and team, then staff with contracts pointing at that
 * team, then the person table, role list and job tables that the lookups go through. The scripts
 * name these objects by address, and some first overwrite a value in the laid-out memory to reach
 * another outcome. Malformed lines are tested separately, without a World.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the staff selection, over game objects that the test kit's layout lays out as
// the script's own memory lines.
namespace memory_probe_staff_test {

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

// Expected after the word refusal when the role list has no item for the job and the must-find
// flag is 1. With that flag 0 the same search answers 0x0.
constexpr const char* NOT_CREATED =
    "0x1172d20 staff-creation tail (0x1173dc0 / 0x3377a00 / 0x3378640) not transcribed";

// One world for every routine, in the reference build: a club whose team (type 9) has two staff members
// for job 20 scoring 40 and 60, and a role list whose item for job 150 names the person table's entry 0, a
// staff member with a senior contract with the club; job 113 names a team type, job 5 takes a parent's
// role list only for a first team.
struct World {
    ScriptLayout layout;
    std::uint64_t club = 0, other_club = 0, team = 0, lower = 0, higher = 0, role_list = 0, holder = 0;

    // Needs the team to be laid out already, because its address goes into the contract; called
    // earlier, it would tie the contract to team 0. The returned address is the staff object, not
    // the sub-object that the person table uses.
    std::uint64_t staff(std::int16_t score) {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        const std::uint64_t contract = synthetic::lay_out_staff_job_contract(
            w, MODULE_BASE, rvas, {.primary_team = team, .primary_job = 20});
        return synthetic::lay_out_staff_member(w, MODULE_BASE, rvas, {.contract = contract, .score = score})
            .staff;
    }

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        club = synthetic::lay_out_g1_club(w, {});
        other_club = synthetic::lay_out_g1_club(w, {});
        team = synthetic::lay_out_g1_team(w, {.byte_28 = 9, .club = club});
        synthetic::lay_out_game_settings(w, MODULE_BASE, rvas, 0);
        synthetic::lay_out_staff_score_mode(w, MODULE_BASE, rvas, false);
        lower = staff(40);
        higher = staff(60);
        // The lower score comes first on purpose: picking 60 means passing over the first entry,
        // and a tie must fall back to it.
        const std::uint64_t listed[] = {lower, higher};
        synthetic::write_club_staff(w, club, listed);

        // Keeps the sub-object's address, since that is what goes into the person table and what
        // the creation tail answers with. The contract is for job 2, so this person is no
        // candidate for job 20.
        holder = synthetic::lay_out_staff_member(
                     w, MODULE_BASE, rvas,
                     {.contract = synthetic::lay_out_staff_job_contract(
                          w, MODULE_BASE, rvas, {.primary_team = team, .primary_job = 2})})
                     .sub_object;
        const std::uint64_t main[] = {holder};
        synthetic::lay_out_staff_person_table(w, MODULE_BASE, rvas, main, {});
        // The lookup runs from job 150 to id 0, then to entry 0 of the main table, which is the
        // holder. Job 151 has no item and so finds nobody.
        const synthetic::RoleItemLayout items[] = {{.id = 0, .job = 150}};
        role_list = synthetic::lay_out_role_list(w, items);
        synthetic::lay_out_classed_date_object(w, MODULE_BASE, rvas);
        // Only jobs 113 and 5 get special entries here; the tests rely on 112, 191 and 6 having
        // none and answering false.
        synthetic::lay_out_staff_job_tables(w, MODULE_BASE, rvas,
                                            {{113, {.team_specific = true}}, {5, {.parent_link = 2}}});
    }
};

// The score is a 16-bit value at +0xda of the staff object. The second case lowers the higher
// score from 60 to 40 before the pick, so both are 40 and the first listed member wins. An
// unreadable team is refused at +0x30, where its club is read.
TEST(MemoryProbeStaff, PortLinesAnswerTheStaffPick) {
    World world;
    const Case cases[] = {
        {"staff_pick_by_score: the higher score, or the team's club unread",
         fmt::format("port staff_pick_by_score {}\nport staff_pick_by_score {}\n", hex(world.team), NOWHERE),
         fmt::format("value {}\nrefusal team +0x30\n", hex(world.higher))},
        {"staff_pick_by_score: the equal scores keep the earlier one",
         fmt::format("u16 {:#x} 40\nport staff_pick_by_score {}\n", world.higher + 0xda, hex(world.team)),
         fmt::format("value {}\n", hex(world.lower))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// The arguments start with the club and the job; the fourth is must-find, the sixth the role list,
// the eighth the linked club and the ninth the team type. The holder's contract is with the first
// club, so naming the other as linked ends in the same refusal that senior_contract_test gives
// directly. Without a club, a fifth argument of 1 answers 0x0, while 0 leads to the date object,
// whose overwritten class pointer is then refused.
TEST(MemoryProbeStaff, PortLinesAnswerTheStaffCreationTail) {
    World world;
    const std::string club = hex(world.club), roles = hex(world.role_list);
    const Case cases[] = {
        {"staff_creation_tail: the item's person, none, none found with must-find, no club",
         fmt::format("port staff_creation_tail {0} 150 0 0 0 {1} 1 0 255\n"
                     "port staff_creation_tail {0} 151 0 0 0 {1} 1 0 255\n"
                     "port staff_creation_tail {0} 151 0 1 0 {1} 1 0 255\n"
                     "port staff_creation_tail 0 150 0 0 1 {1} 1 0 255\n",
                     club, roles),
         fmt::format("value {}\nvalue 0x0\nrefusal {}\nvalue 0x0\n", hex(world.holder), NOT_CREATED)},
        {"staff_creation_tail: the linked club's contract test, or none without a linked club",
         fmt::format("port staff_creation_tail {0} 150 0 0 1 {1} 0 {2} 255\n"
                     "port staff_creation_tail {0} 150 0 0 1 {1} 0 0 255\n",
                     club, roles, hex(world.other_club)),
         fmt::format("refusal 0x11738f0 beyond the senior-contract test not transcribed\nvalue {}\n",
                     hex(world.holder))},
        {"senior_contract_test: a senior contract with the club, none with another",
         fmt::format("port senior_contract_test {} {}\nport senior_contract_test {} {}\n", club,
                     hex(world.holder), hex(world.other_club), hex(world.holder)),
         "value true\nrefusal 0x11738f0 beyond the senior-contract test not transcribed\n"},
        {"job_is_team_specific: job 113, job 112, job 191",
         "port job_is_team_specific 113\nport job_is_team_specific 112\nport job_is_team_specific 191\n",
         "value true\nvalue false\nvalue false\n"},
        {"job_parent_link_case: job 5 for a first team and for another, job 6",
         "port job_parent_link_case 5 0\nport job_parent_link_case 5 9\nport job_parent_link_case 6 0\n",
         "value true\nvalue false\nvalue false\n"},
        {"the date object's class without a club",
         fmt::format("u64 base+0x58262c0 {}\nport staff_creation_tail 0 150 0 0 0 {} 1 0 255\n", NOWHERE,
                     roles),
         "refusal G 0x58262c0 vt+0x28\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeStaff, PortLinesRefuseMalformedArguments) {
    // Besides absent and out-of-range arguments, a surplus word is rejected too, and the message
    // quotes it.
    const BadLine cases[] = {
        {"port staff_pick_by_score", "staff_pick_by_score needs a team"},
        {"port staff_creation_tail 0 256 0 0 0 0 1 0 255", "a job is out of range (256)"},
        {"port staff_creation_tail 0 150 0 2 0 0 1 0 255", "a must-find flag is out of range (2)"},
        {"port staff_creation_tail 0 150 0 0 0 0 1 0", "staff_creation_tail needs a team type"},
        {"port senior_contract_test 0x1000", "senior_contract_test needs a person"},
        {"port job_is_team_specific", "job_is_team_specific needs a job"},
        {"port job_parent_link_case 5", "job_parent_link_case needs a team type"},
        {"port job_parent_link_case 5 0 1",
         "unexpected word \"1\" after the arguments of job_parent_link_case"},
    };
    // Job 191 suits the companion line because its expected answer is false; the true answer for
    // job 113 comes from the tables that World lays out.
    for (const auto& c : cases)
        expect_bad_line(c, "port job_is_team_specific 191", "value false\n");
}

} // namespace
} // namespace memory_probe_staff_test
