// The probe's port lines for the club evaluator's bonus entries.

#include <gtest/gtest.h>

#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"

namespace memory_probe_bonus_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::NOWHERE;

TEST(MemoryProbeBonus, PortLinesAnswerOrRefuseWithTheFirstRead) {
    // The pointers on this line lead nowhere, so the first read a routine makes through one shows
    // up as a refusal that names it. That is how these cases observe the order of reads without
    // laying out any objects.
    const std::string ctx = "ctx " + NOWHERE + " " + NOWHERE + " 0 200 2026 0 0 0\n";
    // -100000 is the boundary: it comes back unchanged even with an unreadable pointer, while
    // -99999, one higher, already triggers a read. Slot 19 gets -100001 and still refuses on its
    // global, which proves that the switch is read before the score is considered.
    const Case cases[] = {
        {"slots 8 and 12 pass a score of -100000 through without a read",
         ctx + "port contract_bonus_entry " + NOWHERE + " -100000\nport cur_club_bonus_entry " + NOWHERE +
             " -100000\n",
         "value -100000\nvalue -100000\n"},
        {"at -99999 they read the contract's class and the person's table",
         ctx + "port contract_bonus_entry " + NOWHERE + " -99999\nport cur_club_bonus_entry " + NOWHERE +
             " -99999\n",
         "refusal contract vt+0x120: untranscribed class\nrefusal person vbtable\n"},
        {"slot 19 reads its switch before it looks at the score",
         ctx + "port contract_inputs_bonus_entry -100001\n", "refusal G 0x581c357\n"},
        {"the first team's competition reads the club's teams",
         ctx + "port club_team0_current_competition " + NOWHERE + "\n", "refusal club teams\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeBonus, LinesWithoutTheirArgumentsAreRefused) {
    // The first two lines give an address and leave out the score; the other two leave out their
    // only argument.
    const BadLine cases[] = {
        {"port contract_bonus_entry 0x10", "contract_bonus_entry needs a score"},
        {"port cur_club_bonus_entry 0x10", "cur_club_bonus_entry needs a score"},
        {"port contract_inputs_bonus_entry", "contract_inputs_bonus_entry needs a score"},
        {"port club_team0_current_competition", "club_team0_current_competition needs a club"},
    };
    // A null club is a well-formed argument, so its refusal counts as an answer, unlike the
    // complaint about a malformed line.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port club_team0_current_competition 0", "refusal club teams\n");
}

} // namespace
} // namespace memory_probe_bonus_test
