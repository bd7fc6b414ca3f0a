// The probe's port lines for the club evaluator's own terms.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

namespace memory_probe_evaluator_terms_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;
namespace synthetic = tessary::testkit::synthetic;

// Runs scripts of port lines through the probe and compares the answers with the text expected,
// for routines that read a person, a club and the club's finance object. The first test gives them
// an address with nothing behind it, and the refusal must name the read that failed first. The
// second lays out objects in memory, so that three of the routines answer with numbers. The last
// one checks that a line short of an argument is an error, whereas a refusal is an ordinary
// answer.
TEST(MemoryProbeEvaluatorTerms, PortLinesRefuseWithTheFirstRead) {
    const std::string ctx = "ctx " + NOWHERE + " " + NOWHERE + " 0 0 0 0 0 0\n";
    const Case cases[] = {
        {"the club and object readers",
         "port person_team_club " + NOWHERE + "\nport getter_object " + NOWHERE +
             " 0x280 0x200\nport club_first_team_competition " + NOWHERE + "\n",
         "refusal person vt+0x238\nrefusal vtordisp\nrefusal club teams\n"},
        {"the score terms",
         ctx + "port cur_finance_flag_term " + NOWHERE + " " + NOWHERE + " 5\nport club_objectives_term " +
             NOWHERE + " " + NOWHERE + " 5\nport human_manager_mode_term 5\nport contract_ring_term " +
             NOWHERE + " " + NOWHERE + " 5\n",
         "refusal CUR +0x150\nrefusal G 0x581f5c8\nrefusal G 0x581c351\nrefusal contract vt+0x88\n"},
        {"the +0x260 readers",
         "port k_times_c260 " + NOWHERE + " 0x4c42134\nport person_c260 " + NOWHERE + "\n",
         "refusal K (0x3756050)\nrefusal C +0x260\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeEvaluatorTerms, TheFinanceFlagAndTheValueOnLaidOutObjects) {
    ScriptLayout layout;
    auto& writer = layout.writer();
    const auto rvas = synthetic::reference_rvas();
    // The factor of the product: k_times_c260 gets this same RVA in its line and answers -100 *
    // 2.5 = -250.
    synthetic::write_global_f32(writer, MODULE_BASE, rvas, 0x4c42134, 2.5F);
    const std::uint64_t person = synthetic::lay_out_object(writer, 0x300);
    writer.write_u16(person + 0x260, 0xff9c); // -100
    const std::uint64_t finance = synthetic::lay_out_object(writer, 0x900);
    writer.write_u64(finance, synthetic::lay_out_vtable(writer, MODULE_BASE, rvas, {{0x38, 0x1436910}}));
    writer.write_u8(finance + 0x8a5, 2);
    const std::uint64_t club = synthetic::lay_out_object(writer, 0x200);
    // The finance term reaches the finance object through this pointer. With the club at NOWHERE
    // it is the read that refuses as CUR +0x150.
    writer.write_u64(club + 0x150, finance);
    // The term adds the product to the score it is given, 1000 - 250 = 750. Read as unsigned,
    // 0xff9c would be 65436, so the last two answers also show that the 16-bit value keeps its
    // sign.
    expect_answers(layout, {"the flag applies -250; the value widens signed",
                            fmt::format("port cur_finance_flag_term {0} {1} 1000\nport k_times_c260 {0} "
                                        "0x4c42134\nport person_c260 {0}\n",
                                        hex(person), hex(club)),
                            "value 750 applied\nvalue -250\nvalue -100\n"});
}

TEST(MemoryProbeEvaluatorTerms, LinesWithoutTheirArgumentsAreRefused) {
    // Each line stops one argument short, and the error must name the one that is missing.
    const BadLine cases[] = {
        {"port getter_object 0x10 0x280", "getter_object needs an offset"},
        {"port contract_ring_term 0x10 0x10", "contract_ring_term needs a score"},
        {"port k_times_c260 0x10", "k_times_c260 needs an RVA"},
        {"port person_team_club", "person_team_club needs a person base"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port person_c260 0x10", "refusal C +0x260\n");
}

} // namespace
} // namespace memory_probe_evaluator_terms_test
