/*
 * Checks the gate contract_competition_nation puts in front of a score: it either hands the score
 * back unchanged or goes on until it refuses with a "not ported" text. The helpers lay out a club,
 * its team, the team's competition and that competition's season, while write_today() sets the
 * date and the current season id that the call compares against. Since the steps past the gate end
 * in a refusal, the refusal text itself shows how far a call got. Levels of the two clubs, state
 * of the season and date are varied separately, with the rest held at values that would let the
 * call go on.
 */
#include "interest27/native/competition_season_gate.hpp"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "interest27/native/club_links.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::competition_season_gate_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

// The id stored in G 0x5820e58. A season whose owner has this id counts as the one being played.
constexpr std::uint32_t SEASON_ID = 4711;
// Expected when a call has passed the level, season and date checks.
constexpr const char* LEAGUE_TABLE = "0x21b9d50 (league table, protected stubs) not ported";
// Expected when a running stage has a kind the gate cannot settle, such as 23 or 111.
constexpr const char* STAGE_KIND = "0x3cc490 (from 0x125e8d0) not ported";

// A season from day 10 to day 310 of 2027: its first third runs to day 109, its second to day 209.
struct SeasonSpec {
    bool playing = true;          // its +0x120 id is the one of G 0x5820e58
    std::uint32_t flags = 0;      // +0x34
    std::uint8_t state = 0;       // +0x4a8
    bool chained = false;         // a non-null +0x4f8
    bool stage = false;           // a +0x370 object
    std::uint8_t stage_state = 0; // its +0x22c
    std::uint16_t round = 0;      // +0x39e
    std::uint8_t kind = 0;        // +0x3a6
    std::uint8_t after = 0;       // +0x3a7
};

// Writes a 0x600-byte season from the spec and returns its address. The default spec is a season
// being played with no stage object, which leaves the date to decide.
std::uint64_t lay_out_season(ScoreMemory& m, const SeasonSpec& spec) {
    const std::uint64_t season = m.object(0x600);
    // The owner's id is 4711 for the season being played and 4712 for another one.
    const std::uint64_t owner =
        testkit::synthetic::lay_out_object(m.writer, 0x20, 0, SEASON_ID + (spec.playing ? 0 : 1));
    m.writer.write_u64(season + 0x120, owner);
    m.writer.write_u32(season + 0x34, spec.flags);
    m.writer.write_u8(season + 0x4a8, spec.state);
    if (spec.chained) m.writer.write_u64(season + 0x4f8, m.object(0x10));
    // Without a stage the pointer at +0x370 stays null. Round, kind and the +0x3a7 byte belong to
    // the season, not to the stage, so they are written either way.
    if (spec.stage) {
        const std::uint64_t stage = m.object(0x240);
        m.writer.write_u8(stage + 0x22c, spec.stage_state);
        m.writer.write_u64(season + 0x370, stage);
    }
    m.writer.write_u16(season + 0x39e, spec.round);
    m.writer.write_u8(season + 0x3a6, spec.kind);
    m.writer.write_u8(season + 0x3a7, spec.after);
    // Start and end are packed from day of year and year. They span 310 - 10 = 300 days, so each
    // third is 100 days long.
    m.writer.write_u32(season + 0x4d4, pack_game_date(10, 2027));
    m.writer.write_u32(season + 0x4d8, pack_game_date(310, 2027));
    return season;
}

// A club whose first team plays in a competition of `level` with the given season (0: none).
std::uint64_t lay_out_club(ScoreMemory& m, std::uint64_t nation, std::int8_t level, std::uint64_t season) {
    // The season address goes into the competition's +0xb0; passing 0 gives a club that has a
    // competition but no season.
    const std::uint64_t competition = testkit::synthetic::lay_out_g1_competition(
        m.writer, {.id = 900, .stage_1aa = level, .object_b0 = season});
    const std::uint64_t team = testkit::synthetic::lay_out_g1_team(m.writer, {.competition_50 = competition});
    const std::uint64_t club =
        testkit::synthetic::lay_out_g1_club(m.writer, {.teams = {team}, .nation_d8 = nation});
    // The link back to the club has to wait until here, because the club is laid out with the
    // team's address and so comes second.
    m.writer.write_u64(team + 0x30, club);
    return club;
}

// Sets both globals the season checks depend on. Run it before the call under test, and with a day
// that suits the case: 150 lies in the second third, where the date lets the call go on.
void write_today(ScoreMemory& m, std::uint16_t day) {
    testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {day, 2027});
    testkit::synthetic::write_global_u32(m.writer, MODULE, m.rvas, 0x5820e58, SEASON_ID);
}

EvalContext context_of(std::uint64_t club) {
    EvalContext context;
    context.club = club;
    context.module_base = MODULE;
    return context;
}

struct LevelCase {
    const char* what;
    std::int8_t level;
    std::int8_t other_level;
    bool same_nation;
    const char* expected;
};

// In one nation, levels one apart go on and levels two apart keep the score. Across two nations, a
// difference of one already keeps it, while equal levels go on.
TEST(ContractCompetitionNation, ComparesTheLevelsOfTheTwoMainCompetitionsFirst) {
    const LevelCase cases[] = {
        {"2 and 4 of one nation: too far apart", 2, 4, true, "-500"},
        {"4 and 2 of one nation: too far apart", 4, 2, true, "-500"},
        {"2 and 3 of one nation go on to the season", 2, 3, true, LEAGUE_TABLE},
        {"3 and 2 of one nation go on", 3, 2, true, LEAGUE_TABLE},
        {"2 and 3 of two nations: apart", 2, 3, false, "-500"},
        {"2 and 2 of two nations go on", 2, 2, false, LEAGUE_TABLE},
        {"signed levels: -1 and 1 of one nation", -1, 1, true, "-500"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const LevelCase& c : cases) {
            ScoreMemory m(build);
            // On day 150 the default season lets the call through, so a "-500" in this test can
            // only come from the level comparison.
            write_today(m, 150);
            const std::uint64_t nation = m.object(0x200);
            const std::uint64_t season = lay_out_season(m, {});
            const std::uint64_t club = lay_out_club(m, nation, c.level, season);
            // The other club gets a season object of its own, so reads of it fall outside the
            // address range checked below.
            const std::uint64_t other = lay_out_club(m, c.same_nation ? nation : m.object(0x200),
                                                     c.other_level, lay_out_season(m, {}));
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(contract_competition_nation(m.memory, context_of(club), other, -500)),
                      c.expected)
                << c.what;
            // Clubs too far apart keep the score before the season is read.
            bool season_read = false;
            // The range matches the 0x600 bytes lay_out_season() allots, so a read of any field of
            // the first club's season is caught.
            for (const auto& read : m.memory.read_log())
                season_read = season_read || (read.address >= season && read.address < season + 0x600);
            // The conversion to std::string makes this compare characters; two const char pointers
            // would be compared by address.
            EXPECT_EQ(season_read, std::string(c.expected) != "-500") << c.what;
        }
    }
}

struct SeasonCase {
    const char* what;
    SeasonSpec season;
    std::uint16_t today;
    const char* expected;
};

// The second third starts at day 10 + 100 = 110, so day 109 still returns -500 and day 110 goes on
// to the league table.
TEST(ContractCompetitionNation, PassesTheScoreUntilTheSeasonsSecondThird) {
    // Rows with another season mostly use day 150, where the date alone would let them go on, so a
    // "-500" there comes from the season or stage fields. The row with kind 23 on day 5 fixes the
    // order: the date alone would return -500, yet the call refuses, so the stage kind is looked
    // at before the date.
    const SeasonCase cases[] = {
        {"before the season", {}, 5, "-500"},
        {"phase 2, its first third", {}, 109, "-500"},
        {"phase 3, its second third", {}, 110, LEAGUE_TABLE},
        {"past two thirds", {}, 250, LEAGUE_TABLE},
        {"past two thirds with +0x3a7 counts as before", {.after = 1}, 250, "-500"},
        {"another season, closed by +0x34 bit 0x40", {.playing = false, .flags = 0x40}, 150, "-500"},
        {"another season, closed by +0x34 bit 0x20000", {.playing = false, .flags = 0x20000}, 150, "-500"},
        {"another season over (+0x4a8 3)", {.playing = false, .state = 3}, 150, "-500"},
        {"another season with a +0x4f8 chain", {.playing = false, .chained = true}, 150, "-500"},
        {"another season without a stage object", {.playing = false}, 150, LEAGUE_TABLE},
        {"another season without a stage object, round 0xfffd",
         {.playing = false, .round = 0xfffd},
         150,
         "-500"},
        {"a stage over (+0x22c 3)", {.playing = false, .stage = true, .stage_state = 3}, 150, "-500"},
        {"a stage with round 0xfffd",
         {.playing = false, .stage = true, .stage_state = 1, .round = 0xfffd},
         150,
         "-500"},
        {"a stage not running goes on to the phase",
         {.playing = false, .stage = true, .stage_state = 2},
         150,
         LEAGUE_TABLE},
        {"a running stage of kind 8",
         {.playing = false, .stage = true, .stage_state = 1, .kind = 8},
         150,
         "-500"},
        {"a running stage of kind 105",
         {.playing = false, .stage = true, .stage_state = 1, .kind = 105},
         150,
         "-500"},
        {"a running stage of kind 110",
         {.playing = false, .stage = true, .stage_state = 1, .kind = 110},
         150,
         "-500"},
        {"a running stage of kind 23",
         {.playing = false, .stage = true, .stage_state = 1, .kind = 23},
         150,
         STAGE_KIND},
        {"a running stage of kind 111",
         {.playing = false, .stage = true, .stage_state = 1, .kind = 111},
         150,
         STAGE_KIND},
        {"kind 23 refuses even before the season",
         {.playing = false, .stage = true, .stage_state = 1, .kind = 23},
         5,
         STAGE_KIND},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const SeasonCase& c : cases) {
            ScoreMemory m(build);
            write_today(m, c.today);
            // The null other club in the call below leaves no levels to compare, so the season and
            // the date decide.
            const std::uint64_t club = lay_out_club(m, m.object(0x200), 1, lay_out_season(m, c.season));
            EXPECT_EQ(outcome(contract_competition_nation(m.memory, context_of(club), 0, -500)), c.expected)
                << c.what;
        }
    }
}

struct ScoreCase {
    const char* what;
    std::int32_t score;
    const char* expected;
};

// The bound is strict: -100001 comes back untouched, while -100000 itself still goes through the
// gate.
TEST(ContractCompetitionNation, ScoresBelowTheRuledOutScoreReturnAtOnce) {
    const ScoreCase cases[] = {
        {"below -100000", -100'001, "-100001"},
        {"-100000 itself goes on", -100'000, LEAGUE_TABLE},
        {"a high score goes on", 5'000, LEAGUE_TABLE},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        write_today(m, 150);
        const std::uint64_t club = lay_out_club(m, m.object(0x200), 1, lay_out_season(m, {}));
        for (const ScoreCase& c : cases) {
            // The rows share one memory, so the log must be emptied before each call to show the
            // reads of that call alone.
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(contract_competition_nation(m.memory, context_of(club), 0, c.score)),
                      c.expected)
                << c.what;
            // The returned score cannot show how early the call ended, since later checks also
            // hand it back unchanged. The empty log shows that nothing was read.
            if (c.score < SCORE_RULED_OUT) {
                EXPECT_TRUE(m.memory.read_log().empty()) << c.what;
            }
        }
    }
}

TEST(ContractCompetitionNation, AClubWithoutACompetitionOrSeasonKeepsTheScore) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        write_today(m, 150);
        // A competition with a null season, as opposed to the club below, which has no team and so
        // no competition.
        const std::uint64_t seasonless = lay_out_club(m, m.object(0x200), 1, 0);
        EXPECT_EQ(outcome(contract_competition_nation(m.memory, context_of(seasonless), 0, 7)), "7");
        const std::uint64_t teamless = testkit::synthetic::lay_out_g1_club(m.writer, {});
        EXPECT_EQ(outcome(contract_competition_nation(m.memory, context_of(teamless), 0, 7)), "7");
        // An other club without a competition compares no levels.
        const std::uint64_t club = lay_out_club(m, m.object(0x200), 1, lay_out_season(m, {}));
        // The club without a team now stands on the other side. It must not end the call, so the
        // season check runs and day 150 leads to the league table.
        EXPECT_EQ(outcome(contract_competition_nation(m.memory, context_of(club), teamless, 7)),
                  LEAGUE_TABLE);
    }
}

TEST(ContractCompetitionNation, RefusesWithTheLabelOfAFailedRead) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        write_today(m, 150);
        const std::uint64_t club = lay_out_club(m, m.object(0x200), 1, lay_out_season(m, {}));
        // Masking off the low 12 bits turns the global's address into the start of its 0x1000-byte
        // page; an address ending in 0xe58 becomes one ending in 0x000. The address is looked up
        // per build, but the expected label stays "G 0x5820e58" for each of them.
        m.memory.make_unreadable((MODULE + m.rvas(0x5820e58)) & ~std::uint64_t{0xfff});
        EXPECT_EQ(outcome(contract_competition_nation(m.memory, context_of(club), 0, 7)), "G 0x5820e58");
    }
}

} // namespace
} // namespace tessary::interest27::native::competition_season_gate_test
