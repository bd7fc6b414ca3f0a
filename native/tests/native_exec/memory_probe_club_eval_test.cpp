#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port line for the interest score of a person held by another club, over game objects that the
// test kit's layout lays out as the script's own memory lines.
namespace memory_probe_club_eval_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// In the reference build: a club without teams and four persons: one without a contract, one under a
// contract of kind 2, one under a full contract without a team, and one whose byte B +0x21 rules him out.
struct World {
    ScriptLayout layout;
    std::uint64_t club = 0, no_contract = 0, kind_2 = 0, no_team = 0, ruled_out = 0;

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        club = synthetic::lay_out_g1_club(w, {.id = 5});
        const auto person = [&](std::uint64_t contract, std::uint8_t byte_21) {
            return synthetic::lay_out_g1_person(w, MODULE_BASE, rvas,
                                                {.byte_19 = byte_21, .contract = contract})
                .person;
        };
        no_contract = person(0, 0);
        kind_2 = person(synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas, {.kind_rva = 0xc29f40}), 0);
        no_team = person(synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas, {}), 0);
        ruled_out = person(0, 0x80);
    }

    std::string ctx(std::uint64_t person, int flags = 0) const {
        return fmt::format("ctx {} {} 0 200 2026 {} 4 7\n", hex(person), hex(club), flags);
    }
};

TEST(MemoryProbeClubEval, TheEvaluatorAnswersOrRefusesOverTheLaidOutWorld) {
    const World world;
    const std::string no_full =
        "refusal 0x3756183: person vt+0x228 / vt+0x3f0 (no FULL contract) not ported\n";
    const Case cases[] = {
        {"no contract", world.ctx(world.no_contract), no_full},
        {"a contract of kind 2", world.ctx(world.kind_2), no_full},
        {"a full contract without a team", world.ctx(world.no_team), "value -100000\n"},
        {"B +0x21 of 0x80", world.ctx(world.ruled_out), "value -100000\n"},
        {"which flags bit 2 does not look at", world.ctx(world.ruled_out, 4), no_full},
    };
    for (const Case& c : cases)
        expect_answers(world.layout, {c.name, c.lines + "port club_evaluator\n", c.answers});
}

TEST(MemoryProbeClubEval, TheFirstReadIsThePersonsTable) {
    expect_answers({"nothing laid out",
                    "ctx " + NOWHERE + " " + NOWHERE + " 0 200 2026 0 4 7\nport club_evaluator\n",
                    "refusal person vbtable\n"});
}

} // namespace
} // namespace memory_probe_club_eval_test
