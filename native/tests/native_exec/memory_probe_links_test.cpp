// The probe's port lines for the league-standing term of a person's interest.

#include <gtest/gtest.h>

#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"

namespace memory_probe_links_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::NOWHERE;

TEST(MemoryProbeLinks, PortLinesAnswerOrRefuseWithTheFirstRead) {
    const Case cases[] = {
        {"the club reads",
         "port club_main_competition " + NOWHERE + "\nport club_team0_a8 " + NOWHERE +
             "\nport club_team0_objective " + NOWHERE + "\n",
         "refusal club teams\nrefusal club teams\nrefusal club teams\n"},
        {"competition_by_id: an id without the tag reads nothing; a tagged one reads the table",
         "port competition_by_id 5\nport competition_by_id 0x19000001\nport competition_by_id 0x197fffff\n",
         "value 0x0\nrefusal G 0x5820728\nvalue 0x0\n"},
        {"competition_reputation and the objectives",
         "port competition_reputation " + NOWHERE + " 1.5\nport earliest_open_objective " + NOWHERE + "\n",
         "refusal comp +0x188\nrefusal objectives begin\n"},
        {"the person and contract reads",
         "port person_rating_1_20 " + NOWHERE + "\nport person_contract_flags " + NOWHERE +
             "\nport links_contract_end_date " + NOWHERE + "\nport contract_ring_threshold " + NOWHERE + " " +
             NOWHERE + " " + NOWHERE + " 0\nport person_links_nation_entry 7\n",
         "refusal person vbtable[4]\nrefusal person contract\nrefusal contract vt+0xe8\n"
         "refusal contract vt+0xe8\nrefusal person vbtable\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeLinks, LinesWithoutTheirArgumentsAreRefused) {
    const BadLine cases[] = {
        {"port competition_reputation 0x10", "competition_reputation needs a factor"},
        {"port contract_ring_threshold 0x10 0x10 0x10", "contract_ring_threshold needs a previous club"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port competition_by_id 5", "value 0x0\n");
}

} // namespace
} // namespace memory_probe_links_test
