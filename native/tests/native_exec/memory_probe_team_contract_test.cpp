/*
 * Checks the club's contract veto, its rating test and its policy gate by running port lines over
 * a synthetic person, two clubs and a contract. The person and the club reach the routines through
 * a ctx line, and the other club and the contract are arguments, so a ctx line has to precede the
 * port lines that depend on it. The refusal test lays out nothing and uses the label of the
 * refusal to pin which field each routine reads first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the club team and contract veto, over game objects that the test kit's
// layout lays out as the script's own memory lines.
namespace memory_probe_team_contract_test {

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

// In the reference build: a person of 16 (on the ctx line's day 200 of 2026) with a stored estimate of
// 100 (22000) and no +0x110 object; a club without a first team whose settings record asks 1000 x
// K 0x4c03f70 0.5 and holds policy 2; another club's contract of kind byte 1.
struct World {
    ScriptLayout layout;
    std::uint64_t person = 0, club = 0, other_club = 0, contract = 0;

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        // Born on day 190 of 2010 and seen on day 200 of 2026, the birthday has passed, so the age
        // is 2026 - 2010 = 16. A today before day 190 would make it 15.
        const synthetic::G1Person p =
            synthetic::lay_out_g1_person(w, MODULE_BASE, rvas,
                                         {.birth_day = 190,
                                          .birth_year = 2010,
                                          .candidate = synthetic::G1CandidateFields{.estimate = 100}});
        person = p.person;
        club = synthetic::lay_out_object(w, 0x200);
        const std::uint64_t settings = synthetic::lay_out_object(w, 0x100);
        w.write_u16(settings + 0xbc, 100);
        w.write_u16(settings + 0xbe, 2026);
        // The requirement is this amount times the global factor written below, 1000 x 0.5 = 500,
        // and the person's rating has to come out above it.
        w.write_u32(settings + 0xc4, 1000);
        w.write_u8(settings + 0xe4, 2);
        w.write_u64(club + 0x100, settings);
        // Equal begin and end bounds make an empty vector, which is how the club comes to have no
        // first team.
        synthetic::write_vector_bounds(w, club + 0x18, club + 0x1f0, club + 0x1f0);
        other_club = synthetic::lay_out_object(w, 0x100);
        // The contract checks start by reading slot 0x120, so the contract needs a vtable with a
        // known target there; without one they refuse.
        contract = synthetic::lay_out_object(
            w, 0x100, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x120, 0x319b20}, {0xd0, 0x319ab0}}));
        w.write_u8(contract + 0xc3, 1);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c387, 0);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c03f70, 0.5F);
        // Has to name the same day as the ctx line, or the two sources of today's date would
        // disagree.
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});
    }

    // The fields are person, club, rater, day, year, flags, mode and club level; the rater and the
    // last three stay 0.
    std::string ctx() const { return fmt::format("ctx {} {} 0 200 2026 0 0 0\n", hex(person), hex(club)); }
};

TEST(MemoryProbeTeamContract, PortLinesAnswerOverTheLaidOutWorld) {
    const World world;
    const std::string contract = hex(world.contract);
    // The contract vetoes with -100000 when another club is given. With other club 0 the answer is
    // 0, so the veto depends on that argument and not on the contract alone.
    const Case cases[] = {
        {"the rating is above the requirement", "port club_rating_vs_requirement " + contract + "\n",
         "value true\n"},
        {"the contract checks veto through the rating",
         fmt::format("port club_team_contract {} {}\n", hex(world.other_club), contract), "value -100000\n"},
        {"without another club the null +0x110 answers 0", "port club_team_contract 0 " + contract + "\n",
         "value 0\n"},
        {"policy 2 with the contract's c 1", "port club_policy_gate " + contract + "\n", "value -100000\n"},
        {"the person evaluator's entry", "port team_contract_entry\n", "value 0\n"},
    };
    // Each case gets the ctx line in front, because the port lines do not name the person or the
    // club themselves.
    for (const Case& c : cases)
        expect_answers(world.layout, {c.name, world.ctx() + c.lines, c.answers});
}

TEST(MemoryProbeTeamContract, PortLinesRefuseWithTheFirstRead) {
    // With nothing laid out the first read fails, and its label shows the order: the person's
    // +0x110 without another club, but the contract's slot 0x120 once the other club is 0x20.
    const Case cases[] = {
        {"the veto's first read is the person's +0x110",
         "ctx " + NOWHERE + " " + NOWHERE +
             " 0 200 2026 0 0 0\nport club_team_contract 0 0\nport team_contract_entry\n",
         "refusal C +0x110\nrefusal C +0x110\n"},
        {"the contract checks start at the contract's slot",
         "ctx " + NOWHERE + " " + NOWHERE + " 0 200 2026 0 0 0\nport club_team_contract 0x20 " + NOWHERE +
             "\n",
         "refusal contract vt+0x120\n"},
        {"the rating starts with the estimate, the gate with the club's policy",
         "ctx " + NOWHERE + " " + NOWHERE +
             " 0 200 2026 0 0 0\nport club_rating_vs_requirement 0\n"
             "port club_policy_gate 0\n",
         "refusal C vt+0x20\nrefusal club +0x100\n"},
    };
    for (const Case& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeTeamContract, LinesWithoutTheirArgumentsAreRefused) {
    const BadLine cases[] = {
        {"port club_team_contract", "club_team_contract needs another club"},
        {"port club_team_contract 0", "club_team_contract needs a contract"},
        {"port club_rating_vs_requirement", "club_rating_vs_requirement needs a contract"},
        {"port club_policy_gate", "club_policy_gate needs a contract"},
    };
    // Without a ctx line the person is 0, so the valid line answers a refusal at +0x110.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port team_contract_entry", "refusal C +0x110\n");
}

} // namespace
} // namespace memory_probe_team_contract_test
