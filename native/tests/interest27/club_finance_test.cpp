/*
 * Checks the yes-or-no decision club_finance_competition makes about a club from its id, finance
 * record, first team's reputation and competition. lay_out turns a FinanceCase into memory and
 * returns the addresses it used, which the later tests need to name expected reads or to overwrite
 * a pointer. One table covers the answers. The other tests fix which reads happen, in what order,
 * and which label a failed read gives. The read log has to be cleared between layout and call
 * wherever it is compared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interest27/native/club_finance.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_finance_test {
namespace {

using score_fixture::Build;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

// An address at which these tests lay out nothing, so a read through it fails and shows up as a
// refusal label.
constexpr std::uint64_t UNREADABLE = 0x7000;

// None is an empty team list, while Null is a list of one entry that holds a null pointer. Both
// have to answer false without a team being read.
enum class Team { None, Null, Present };

// The defaults describe a club with a team but no finance record and no competition. For the int
// fields -1 means that the object is left out, which keeps 0 free as a real value.
struct FinanceCase {
    const char* name;
    std::uint32_t id = 1;
    int finance_kind = -1; // -1: no finance record
    Team team = Team::Present;
    std::int16_t reputation = 0;
    int competition_id = -1; // -1: no competition at +0x58 (nor at +0x50)
    std::int8_t closed = 1;  // the competition's byte +0x1aa
    int fallback_id = -1;    // a second competition at +0x50 (with +0x1aa = 0)
    const char* expected;
};

// A part that was not laid out keeps address 0. competition is the one at +0x58 only; a fallback
// at +0x50 is not recorded here.
struct LaidClub {
    std::uint64_t club = 0;
    std::uint64_t finance = 0;
    std::uint64_t team = 0;
    std::uint64_t competition = 0;
};

LaidClub lay_out(ScoreMemory& m, const FinanceCase& c) {
    using namespace testkit::synthetic;
    LaidClub laid;
    std::vector<std::uint64_t> teams;
    if (c.team == Team::Null) teams.push_back(0);
    if (c.team == Team::Present) {
        G1TeamLayout team{.value_a8 = c.reputation};
        if (c.competition_id >= 0)
            team.competition_58 = lay_out_g1_competition(
                m.writer, {.id = static_cast<std::uint32_t>(c.competition_id), .stage_1aa = c.closed});
        if (c.fallback_id >= 0)
            team.competition_50 = lay_out_g1_competition(
                m.writer, {.id = static_cast<std::uint32_t>(c.fallback_id), .stage_1aa = 0});
        laid.team = lay_out_g1_team(m.writer, team);
        laid.competition = team.competition_58;
        teams.push_back(laid.team);
    }
    // Without a record laid.finance stays 0, and the club gets a null pointer at +0x150.
    if (c.finance_kind >= 0) {
        laid.finance = m.object(0x40);
        m.writer.write_u8(laid.finance + 0x34, static_cast<std::uint8_t>(c.finance_kind));
    }
    laid.club = lay_out_g1_club(m.writer, {.id = c.id, .teams = teams, .object_150 = laid.finance});
    return laid;
}

// For competition 11 the limit drops from 9500 to 8000, so 8000 passes there and 7999 does not,
// while 9499 in competition 12 fails. The reputation is signed: -9500 read as unsigned would be
// 56036 and would pass, yet the answer is false. Finance kind 1 passes only with a competition
// whose +0x1aa is 0.
const FinanceCase CASES[] = {
    {.name = "club 630", .id = 630, .team = Team::None, .expected = "true"},
    {.name = "club 679", .id = 679, .team = Team::None, .expected = "true"},
    {.name = "club 680", .id = 680, .team = Team::None, .expected = "true"},
    {.name = "club 868", .id = 868, .team = Team::None, .expected = "true"},
    {.name = "club 1736", .id = 1736, .team = Team::None, .expected = "true"},
    {.name = "club 826 despite its reputation", .id = 826, .reputation = 9500, .expected = "false"},
    {.name = "no team", .team = Team::None, .expected = "false"},
    {.name = "null first team", .team = Team::Null, .expected = "false"},
    {.name = "reputation 9500", .reputation = 9500, .expected = "true"},
    {.name = "reputation 9499 without a competition", .reputation = 9499, .expected = "false"},
    {.name = "9499 in competition 11", .reputation = 9499, .competition_id = 11, .expected = "true"},
    {.name = "8000 in competition 11", .reputation = 8000, .competition_id = 11, .expected = "true"},
    {.name = "7999 in competition 11", .reputation = 7999, .competition_id = 11, .expected = "false"},
    {.name = "9499 in competition 12", .reputation = 9499, .competition_id = 12, .expected = "false"},
    {.name = "a negative reputation", .reputation = -9500, .competition_id = 11, .expected = "false"},
    {.name = "restricted finance, open competition",
     .finance_kind = 1,
     .competition_id = 3,
     .closed = 0,
     .expected = "true"},
    {.name = "restricted finance, closed competition",
     .finance_kind = 1,
     .competition_id = 3,
     .closed = 1,
     .expected = "false"},
    {.name = "other finance, open competition",
     .finance_kind = 2,
     .competition_id = 3,
     .closed = 0,
     .expected = "false"},
    {.name = "restricted finance without a competition", .finance_kind = 1, .expected = "false"},
    {.name = "the competition at +0x58 goes before +0x50",
     .finance_kind = 1,
     .competition_id = 3,
     .closed = 1,
     .fallback_id = 11,
     .expected = "false"},
    {.name = "+0x50 when +0x58 is null", .finance_kind = 1, .fallback_id = 3, .expected = "true"},
    {.name = "+0x50 counts for competition 11", .reputation = 8000, .fallback_id = 11, .expected = "true"},
};

TEST(ClubFinanceCompetition, DecidesFromIdFinanceReputationAndCompetition) {
    for (Build build : gate1_fixture::BUILDS) {
        for (const FinanceCase& c : CASES) {
            ScoreMemory m(build);
            const LaidClub club = lay_out(m, c);
            EXPECT_EQ(outcome(club_finance_competition(m.memory, club.club)), c.expected) << c.name;
        }
    }
}

// A listed id settles the answer in both directions, true for 630 and 680 and false for 826. A
// finance record and a team are laid out as well, so a needless read of them would succeed and
// could be noticed only in the log.
TEST(ClubFinanceCompetition, ExemptIdsReadNothingButTheId) {
    for (std::uint32_t id : {630U, 680U, 826U}) {
        ScoreMemory m(Build::Reference);
        const LaidClub club = lay_out(m, {.name = "", .id = id, .finance_kind = 1, .expected = ""});
        m.memory.clear_read_log();
        ASSERT_TRUE(club_finance_competition(m.memory, club.club).has_value());
        const std::vector<testkit::SegmentMemory::ReadRecord> expected = {{club.club + 0xc, 4}};
        EXPECT_EQ(m.memory.read_log(), expected) << id;
    }
}

// The club is chosen to pass through every stage: kind 1 with a closed competition does not settle
// it, 8000 is below 9500, and only competition 11 with its limit of 8000 gives true.
TEST(ClubFinanceCompetition, ReadsInTheGamesOrder) {
    ScoreMemory m(Build::Reference);
    const LaidClub laid = lay_out(m, {.name = "",
                                      .finance_kind = 1,
                                      .reputation = 8000,
                                      .competition_id = 11,
                                      .closed = 1,
                                      .expected = ""});
    const std::uint64_t c = laid.club;
    // This read goes into the log as well, so it has to come before the log is cleared.
    const std::uint64_t begin = *read_u64(m.memory, c + 0x18, "club teams");
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(club_finance_competition(m.memory, c)), "true");
    using Read = testkit::SegmentMemory::ReadRecord;
    // Repeated reads are part of the expectation: the finance record is read twice, and the first
    // team's pointer three times. Keeping a value in a local instead of reading it again would
    // fail this test.
    const std::vector<Read> expected = {
        {c + 0xc, 4},
        {c + 0x150, 8},
        {laid.finance + 0x34, 1},
        {c + 0xd8, 8},
        {c + 0x18, 8},
        {c + 0x20, 8},
        {begin, 8},
        {laid.team + 0x58, 8},
        {c + 0x150, 8},
        {laid.finance + 0x34, 1},
        {laid.competition + 0x1aa, 1},
        {begin, 8},
        {laid.team + 0xa8, 2},
        {laid.competition + 0xc, 4},
        {begin, 8},
        {laid.team + 0xa8, 2},
    };
    EXPECT_EQ(m.memory.read_log(), expected);
}

// Each block breaks one pointer after a normal layout, so every read before it succeeds and the
// label shows exactly where the decision stopped.
TEST(ClubFinanceCompetition, RefusesWithTheLabelOfTheReadThatFails) {
    ScoreMemory m(Build::Reference);
    EXPECT_EQ(outcome(club_finance_competition(m.memory, UNREADABLE)), "club id");

    const LaidClub finance = lay_out(m, {.name = "", .expected = ""});
    m.writer.write_u64(finance.club + 0x150, UNREADABLE);
    EXPECT_EQ(outcome(club_finance_competition(m.memory, finance.club)), "finance +0x34");

    const LaidClub teams = lay_out(m, {.name = "", .expected = ""});
    // Both bounds are replaced and kept 8 bytes apart, so the list still seems to hold one team
    // and the failure comes at reading that entry.
    m.writer.write_u64(teams.club + 0x18, UNREADABLE);
    m.writer.write_u64(teams.club + 0x20, UNREADABLE + 8);
    EXPECT_EQ(outcome(club_finance_competition(m.memory, teams.club)), "team0");

    // Kind 1 is needed here, since the competition's +0x1aa is looked at only for that kind.
    const LaidClub competition = lay_out(m, {.name = "", .finance_kind = 1, .expected = ""});
    m.writer.write_u64(competition.team + 0x58, UNREADABLE);
    EXPECT_EQ(outcome(club_finance_competition(m.memory, competition.club)), "competition +0x1aa");

    // Without the restricted finance record the competition's +0x1aa is never read.
    const LaidClub open = lay_out(m, {.name = "", .reputation = 9500, .expected = ""});
    m.writer.write_u64(open.team + 0x58, UNREADABLE);
    EXPECT_EQ(outcome(club_finance_competition(m.memory, open.club)), "true");
}

} // namespace
} // namespace tessary::interest27::native::club_finance_test
