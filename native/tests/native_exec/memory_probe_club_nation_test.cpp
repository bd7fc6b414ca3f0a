// The probe's port lines for the club nation state term and its lookups.

#include <gtest/gtest.h>

#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"

namespace memory_probe_club_nation_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::NOWHERE;

// A club at 0x300002000 without teams, and the table owner global the eligibility test reads first.
const std::string TEAMLESS_CLUB = "u64 0x300002018 0x300002100\nu64 0x300002020 0x300002100\n"
                                  "u64 base+0x580ec28 0\n";

// The line takes a person, a cell of two fields joined by a comma, and a score. It prints the
// score and then the cell's two fields separated by spaces.
TEST(MemoryProbeClubNation, TheStateLineTakesTheCellAsOneWordAndPrintsItAfterTheScore) {
    // The teamless club has equal begin and end pointers at +0x18 and +0x20, which makes its list
    // empty. The computed cell prints 1 0, just as it was given, so the case after it is what
    // shows that the eligibility test runs: the same port line without the memory lines refuses at
    // that test's first global.
    const Case cases[] = {
        {"a score below -99999 comes back with the cell untouched", "port club_nation_state 0 0,0 -100000\n",
         "value -100000 0 0\n"},
        {"an unknown cell refuses", "port club_nation_state 0 0,1 7\n",
         "refusal STATE unknown (0x375fee0)\n"},
        {"a cell of another value passes the score", "port club_nation_state 0 1,2 7\n", "value 7 1 2\n"},
        {"a cell to be computed is filled from the eligibility test",
         "ctx 0 0x300002000 0 0 0 0 0 7\n" + TEAMLESS_CLUB + "port club_nation_state 0 1,0 7\n",
         "value 7 1 0\n"},
        {"the eligibility test's refusal is passed on", "port club_nation_state 0 1,0 7\n",
         "refusal G 0x580ec28\n"},
        {"an eligible cell reads the person", "port club_nation_state 0 1,1 7\n",
         "refusal person vbtable[4]\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeClubNation, TheLookupsAnswerOrRefuseWithTheirFirstRead) {
    // A reputation of 12 gives 12 * 50 = 600. Flag 0 scales by 0.5 and flag 1 by 2: -7 becomes
    // -3.5 and then -3, where rounding down would give -4, and 2000000000 doubled exceeds 32 bits
    // and stops at 2147483647. A null nation is an answer, 0x0, while an unreadable one is a
    // refusal.
    const Case cases[] = {
        {"continent_seeding_competition: a club without a nation, and nowhere",
         "u64 0x3000010d8 0\nport continent_seeding_competition 0x300001000\n"
         "port continent_seeding_competition " +
             NOWHERE + "\n",
         "value 0x0\nrefusal CLUB nation\n"},
        {"competition_reputation_points: 50 a point, nothing for a negative reputation",
         "i16 0x300000188 12\ni16 0x300001188 -5\nport competition_reputation_points 0x300000000\n"
         "port competition_reputation_points 0x300001000\nport competition_reputation_points " +
             NOWHERE + "\n",
         "value 600\nvalue 0\nrefusal competition reputation\n"},
        {"scale_by_k: each factor by its flag, truncated toward zero",
         "f32 base+0x4c05894 0.5\nf32 base+0x4c4c130 2\nport scale_by_k 600 0\nport scale_by_k 600 1\n"
         "port scale_by_k -7 0\nport scale_by_k 2000000000 1\n",
         "value 300\nvalue 1200\nvalue -3\nvalue 2147483647\n"},
        {"scale_by_k without its constant", "port scale_by_k 1 1\n", "refusal K 0x4c4c130\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeClubNation, LinesWithoutTheirArgumentsAreRefused) {
    // In the first line the 7 is not drawn into the cell: the word 1 alone is the cell and has one
    // field too few.
    const BadLine cases[] = {
        {"port club_nation_state 0 1 7", "a nation state cell is 2 fields joined by commas, not 1 (1)"},
        {"port club_nation_state 0 1,1", "club_nation_state needs a score"},
        {"port scale_by_k 1 2", "an alternative flag is out of range (2)"},
        {"port continent_seeding_competition", "continent_seeding_competition needs a club"},
    };
    // The cell 1,2 passes the score without reading memory, so this well-formed line has an answer
    // with nothing laid out.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port club_nation_state 0 1,2 7", "value 7 1 2\n");
}

} // namespace
} // namespace memory_probe_club_nation_test
