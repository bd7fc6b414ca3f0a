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

// Neither the person nor the club can be read, so each routine below gets no further than its
// first read. The refusal then tells which read that was.
const std::string CONTEXT = "ctx " + NOWHERE + " " + NOWHERE + " 0 200 2026 0 4 7\n";

TEST(MemoryProbePersonEval, PortLinesAnswerOrRefuseWithTheFirstRead) {
    const Case cases[] = {
        {"the evaluator's first read is the person's table", CONTEXT + "port person_evaluator\n",
         "refusal person vbtable\n"},
        {"the previous club's relations", CONTEXT + "port prev_club_relations 0\n",
         "refusal person vbtable\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbePersonEval, LinesWithoutTheirArgumentsAreRefused) {
    // The one argument is a score. The good line passes 0 for it and gets as far as reading the
    // person's table, so its refusal shows that the line itself was accepted.
    const BadLine cases[] = {
        {"port prev_club_relations", "prev_club_relations needs a score"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port prev_club_relations 0", "refusal person vbtable\n");
}

} // namespace
} // namespace memory_probe_person_eval_test
