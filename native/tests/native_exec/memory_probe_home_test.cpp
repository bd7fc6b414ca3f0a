// The probe's port lines for the home-return term of a person's interest.

#include <gtest/gtest.h>

#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"

namespace memory_probe_home_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::NOWHERE;

TEST(MemoryProbeHome, PortLinesAnswerOrRefuseWithTheFirstRead) {
    // No layout is passed, so an answer shows that no object was needed: -100000 comes back though
    // the person is NOWHERE, while 7 goes on to the person's table and is refused. The ctx line
    // turns home_return_check from false into a refusal, so its place between the two calls
    // matters.
    const Case cases[] = {
        {"a low score comes back before any read; the term's first read is the person's table",
         "ctx " + NOWHERE + " " + NOWHERE +
             " 0 200 2026 0 0 0\nport person_nation_dates -100000\nport person_nation_dates 7\n",
         "value -100000\nrefusal person vbtable\n"},
        {"the check without a club, with one",
         "port home_return_check\nctx " + NOWHERE + " " + NOWHERE +
             " 0 200 2026 0 0 0\nport home_return_check\n",
         "value false\nrefusal person vbtable\n"},
        {"the ring", "port ring_has_item_622 0\nport ring_has_item_622 " + NOWHERE + "\n",
         "refusal contract ring\nrefusal contract ring\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeHome, LinesWithoutTheirArgumentsAreRefused) {
    const BadLine cases[] = {
        {"port person_nation_dates", "person_nation_dates needs a score"},
        {"port ring_has_item_622", "ring_has_item_622 needs a contract"},
    };
    // home_return_check answers false with no argument, ctx line or layout, so it can serve as the
    // well-formed line beside the bad ones.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port home_return_check", "value false\n");
}

} // namespace
} // namespace memory_probe_home_test
