// The probe's port lines for the interest score of a person without a current club.

#include <gtest/gtest.h>

#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"

namespace memory_probe_person_eval_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::NOWHERE;

const std::string CONTEXT = "ctx " + NOWHERE + " " + NOWHERE + " 0 200 2026 0 4 7\n";

TEST(MemoryProbePersonEval, PortLinesAnswerOrRefuseWithTheFirstRead) {
    const Case cases[] = {
        {"the evaluator's first read is the person's table", CONTEXT + "port person_evaluator\n",
         "refusal person vbtable\n"},
        {"the records term: a low score, the kinds and states before any read, then the person",
         CONTEXT + "port club_records_secondary 7 3 1 -100000\nport club_records_secondary 7 8 1 0\n"
                   "port club_records_secondary 7 7 0 0\nport club_records_secondary 7 7 2 5\n"
                   "port club_records_secondary 7 7 1 5\n",
         "value -100000\nrefusal 0x118d9e0 (KIND 3/8) not ported\n"
         "refusal 0xec1620 (STATE 0: cache lookup) not ported\nvalue 5\nrefusal person vbtable[4]\n"},
        {"the previous club's relations", CONTEXT + "port prev_club_relations 0\n",
         "refusal person vbtable\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbePersonEval, LinesWithoutTheirArgumentsAreRefused) {
    const BadLine cases[] = {
        {"port club_records_secondary 7 7 1", "club_records_secondary needs a score"},
        {"port club_records_secondary", "club_records_secondary needs a fifth argument"},
        {"port prev_club_relations", "prev_club_relations needs a score"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port club_records_secondary 7 7 2 5", "value 5\n");
}

} // namespace
} // namespace memory_probe_person_eval_test
