// The probe's port lines for the money term of a person's interest.

#include <gtest/gtest.h>

#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"

namespace memory_probe_finance_term_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::NOWHERE;

// Checks the port lines of the finance term and its helper routines against addresses that hold
// nothing. The last number of the ctx line decides how far club_finance_nation goes: at 7 it hands
// back the score 55 with the state 2, and at 8 it reads the club's +0x150 and refuses. A ctx line
// must come before the port line that depends on it.
TEST(MemoryProbeFinanceTerm, PortLinesAnswerOrRefuseWithTheFirstRead) {
    const Case cases[] = {
        {"a depth below 8 answers the score and leaves the state; at 8 the club's finance is read",
         "ctx " + NOWHERE + " " + NOWHERE + " 0 200 2026 0 0 7\nport club_finance_nation 0 2 55\nctx " +
             NOWHERE + " " + NOWHERE + " 0 200 2026 0 0 8\nport club_finance_nation 0 0 55\n",
         "value 55 2\nrefusal CLUB +0x150\n"},
        {"the helpers' first reads",
         "port finance_first_team " + NOWHERE + " " + NOWHERE + "\nport rival_club_check " + NOWHERE +
             " 0\n" + "port person_employer_club " + NOWHERE + "\nport person_job " + NOWHERE + "\n",
         "refusal finance +0x34\nrefusal club id\nrefusal person vt+0x238\nrefusal vtordisp\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeFinanceTerm, LinesWithoutTheirArgumentsAreRefused) {
    const BadLine cases[] = {
        {"port club_finance_nation 0 0", "club_finance_nation needs a score"},
        {"port rival_club_check 0x10", "rival_club_check needs a competition"},
    };
    // The valid line passed along here has a refusal as its answer, since a person at address 0
    // cannot be read.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port person_job 0", "refusal vtordisp\n");
}

} // namespace
} // namespace memory_probe_finance_term_test
