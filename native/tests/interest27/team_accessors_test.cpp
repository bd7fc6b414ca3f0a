/*
 * Pins down date arithmetic, the reading of today's date, the choice of a team's competition by
 * id, an entry flag and a season check, against game memory that the tests lay out themselves. The
 * tests that need memory run once per build, because globals are found through that build's rvas.
 * The usual steps are to lay out objects, call the ported function and compare the text that
 * outcome makes of its answer, so addresses, yes or no, none and refusal labels are checked alike.
 * Where the order of reads matters, the read log is cleared between the layout and the call.
 */
#include "interest27/native/team_accessors.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::team_accessors_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

// Day and year go into one string, so a single comparison covers both and a failure prints both.
std::string date_text(GameDate date) {
    return std::to_string(date.day) + " " + std::to_string(date.year);
}

// The day is a raw 16-bit word, so a case can set bits above its low 9; days is signed, so a case
// can go back in time.
struct AddCase {
    const char* what;
    std::uint16_t day;
    std::uint16_t year;
    std::int16_t days;
    std::string expected;
};

// The day passed in counts from 0 and the day that comes back counts from 1. Thus 364 with nothing
// added gives "365 2027", while 365 is already past the end of a 365-day year and gives "1 2028".
TEST(DateAddDays, CountsFromDayZeroAndStepsOverWholeYears) {
    // Day 0 of 2023 plus 731 loses 365 for 2023 and 366 for 2024, which leaves 0 and gives "1
    // 2025". Day 100 of 2027 plus 3653 is 3753; the ten years 2027 to 2036 take 3650 days and
    // three leap days, which leaves 100 and gives "101 2037". Going back, 3 - 10 + 1 = -6, whose
    // low 9 bits are 512 - 6 = 506.
    const AddCase cases[] = {
        {"day 365 of a common year is day 1 of the next", 365, 2027, 0, "1 2028"},
        {"day 364 plus nothing is day 365", 364, 2027, 0, "365 2027"},
        {"day 0 of a leap year plus 366", 0, 2024, 366, "1 2025"},
        {"day 0 of a leap year plus 365 stays in it", 0, 2024, 365, "366 2024"},
        {"day 365 of a leap year is its last", 365, 2024, 0, "366 2024"},
        {"two years at once", 0, 2023, 365 + 366, "1 2025"},
        {"1900 is no leap year", 0, 1900, 365, "1 1901"},
        {"2000 is a leap year", 0, 2000, 365, "366 2000"},
        {"the day word's flags are left out", 365 | 0x200, 2027, 0, "1 2028"},
        {"a few days back", 10, 2027, -5, "6 2027"},
        // The game moves no year back: the day's low 9 bits of -7 + 1.
        {"back past day 0 keeps the year", 3, 2027, -10, "506 2027"},
        // 511 + 32767 wraps to -32258 in the game's 16 bits.
        {"the sum wraps at 16 bits", 511, 2027, 32767, "511 2027"},
        {"ten years on, three leap days among them", 100, 2027, 3653, "101 2037"},
    };
    // In the wrap case the sum is negative, so no year is stepped over: -32258 + 1 = -32257, whose
    // low 9 bits are 511, hence "511 2027".
    for (const AddCase& c : cases)
        EXPECT_EQ(date_text(date_add_days(c.day, c.year, c.days)), c.expected) << c.what;
}

TEST(ReadTodayDayYear, ReadsTheDayWordThenTheYear) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // The bits of 0xe00 lie above the low 9 bits that hold the day, so the answer must be 100
        // without them.
        testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {100 | 0xe00, 2027});
        m.memory.clear_read_log();
        const Ported<GameDate> today = read_today_day_year(m.memory, MODULE);
        ASSERT_TRUE(today.has_value());
        EXPECT_EQ(date_text(*today), "100 2027");
        const auto& log = m.memory.read_log();
        // An assertion rather than an expectation, because the next lines index the log. The count
        // also shows that nothing is read besides the day and the year two bytes after it.
        ASSERT_EQ(log.size(), 2U);
        EXPECT_EQ(log[0].address, MODULE + m.rvas(0x57ca3b8));
        EXPECT_EQ(log[1].address, MODULE + m.rvas(0x57ca3ba));
        // The mask rounds the address down to its 4 KiB boundary. This step comes last, since the
        // day stays unreadable in this memory from here on; the refusal carries the day's label
        // because the day is read first.
        m.memory.make_unreadable((MODULE + m.rvas(0x57ca3b8)) & ~std::uint64_t{0xfff});
        EXPECT_EQ(read_today_day_year(m.memory, MODULE).error().text(), "today day");
    }
}

// A competition of the given id.
std::uint64_t competition(ScoreMemory& m, std::uint32_t id) {
    // The id passed here is what the lookup later reads at the competition's +0xc.
    return testkit::synthetic::lay_out_object(m.writer, 0x200, 0, id);
}

// The expected answer is a word and not an address, because the competitions get their addresses
// only when the test lays them out.
struct WithIdCase {
    const char* what;
    // When true, a non-null competition at the team's +0x58 is looked at in place of the given
    // one, and the given one counts only if that pointer is null.
    bool check_current;
    std::optional<std::uint32_t> given;  // the given competition's id; none for a null competition
    std::optional<std::uint32_t> second; // the team's +0x58 competition's id; none for none
    const char* expected;                // "given", "second", "none" or a refusal
};

TEST(TeamCompetitionWithId, AnswersTheGivenOrTheTeamsSecondCompetitionOfThatId) {
    constexpr std::uint32_t ID = TEAM_COMPETITION_ID_A;
    // The fourth case shows the precedence: the given competition has the wanted id, but with
    // check_current the team's non-null one, of id ID + 1, is looked at instead, so the answer is
    // none. The last two cases differ in their treatment of null: with check_current two null
    // competitions give none, without it a null given competition is read and refused as "comp
    // id".
    const WithIdCase cases[] = {
        {"the given one first", false, ID, ID + 1, "given"},
        {"the team's second one", false, ID + 1, ID, "second"},
        {"the given one again when the team has none", false, ID + 1, std::nullopt, "none"},
        {"check_current looks at the team's first", true, ID, ID + 1, "none"},
        {"check_current falls back on the given one", true, ID, std::nullopt, "given"},
        {"check_current, the team's second", true, ID + 1, ID, "second"},
        {"neither competition", true, std::nullopt, std::nullopt, "none"},
        {"a null given competition is read", false, std::nullopt, ID, "comp id"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        for (const WithIdCase& c : cases) {
            const std::uint64_t given = c.given ? competition(m, *c.given) : 0;
            const std::uint64_t second = c.second ? competition(m, *c.second) : 0;
            const std::uint64_t team = m.object(0x100);
            // A second of 0 stores a null pointer, which is how a team without that competition
            // looks.
            m.writer.write_u64(team + 0x58, second);
            // Turns the case's word into the address just laid out. "none" and the refusal label
            // pass through, as they are already the text that outcome gives.
            const std::string expected = std::string(c.expected) == "given"    ? hex(given)
                                         : std::string(c.expected) == "second" ? hex(second)
                                                                               : c.expected;
            EXPECT_EQ(outcome(team_competition_with_id(m.memory, c.check_current, given, team, ID)), expected)
                << c.what;
        }
    }
}

TEST(TeamCompetitionWithId, WithCheckCurrentReadsTheTeamBeforeAnyCompetition) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // Uses the other id constant, so that both are exercised by the tests of this function.
        const std::uint64_t given = competition(m, TEAM_COMPETITION_ID_B);
        const std::uint64_t team = m.object(0x100);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(team_competition_with_id(m.memory, true, given, team, TEAM_COMPETITION_ID_B)),
                  hex(given));
        const auto& log = m.memory.read_log();
        // Exactly two reads: the team's null +0x58 pointer, then the given competition's id. A
        // third would mean that the given competition was looked at twice or the team asked again.
        ASSERT_EQ(log.size(), 2U);
        EXPECT_EQ(log[0].address, team + 0x58);
        EXPECT_EQ(log[1].address, given + 0xc);
    }
}

// The sense is inverted: a clear bit answers true and a set bit false.
TEST(CompetitionEntryFlagStrict, AnswersWhetherBit7OfTheCurrentEntrysByteIsClear) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // Builds the path the function follows: the holder at the competition's +0x60, the index
        // byte at +0xf9, the holder's pointer table at +0x108, and the flag byte at the entry's
        // +0x566. With index 3 the entry pointer sits at 0x108 + 8 * 3 = 0x120.
        auto comp_with = [&](std::uint8_t index, std::uint8_t flags) {
            const std::uint64_t comp = m.object(0x200);
            const std::uint64_t holder = m.object(0x200);
            const std::uint64_t entry = m.object(0x600);
            m.writer.write_u64(comp + 0x60, holder);
            m.writer.write_u8(comp + 0xf9, index);
            m.writer.write_u64(holder + 0x108 + 8 * index, entry);
            m.writer.write_u8(entry + 0x566, flags);
            return comp;
        };
        // 0x7f sets all bits but bit 7 and 0x80 sets bit 7 alone, so the pair shows that the other
        // seven bits have no say.
        EXPECT_EQ(outcome(competition_entry_flag_strict(m.memory, comp_with(3, 0x7f))), "true");
        EXPECT_EQ(outcome(competition_entry_flag_strict(m.memory, comp_with(3, 0x80))), "false");
        EXPECT_EQ(outcome(competition_entry_flag_strict(m.memory, comp_with(0, 0xff))), "false");
        // A null +0x60 object is read like any other, and cannot be.
        EXPECT_EQ(outcome(competition_entry_flag_strict(m.memory, m.object(0x200))), "comp entry");
    }
}

// A team of a club of a nation with its entry, a competition and its season, each field as given.
struct SeasonSpec {
    // 0 places the nation at the club's +0xd8, and other values place it at +0x170. The cases use
    // 1 for a team that is turned down and 2 for a national team.
    std::uint8_t kind = 0; // team +0x2f
    bool club = true;
    bool nation = true;
    bool nation_entry = true;
    bool competition = true;
    bool season = true;
    std::uint8_t comp_1aa = 0;
    std::vector<std::uint64_t> chain_500; // element counts of the block chain at season +0x500
    std::vector<std::uint64_t> chain_4f8; // ... and at +0x4f8
    std::int64_t span = 0;                // season +0x570 - season +0x568, in bytes
    bool settings = false;                // season +0x378
};

// Keeps the addresses a test needs after the layout; settings stays 0 when the spec asks for none.
struct SeasonTeam {
    std::uint64_t team = 0;
    std::uint64_t settings = 0;
};

// Builds the objects from the team outwards and returns at the first one the spec leaves out, so
// the pointer to it stays null and nothing behind it exists. Fields further along in the spec then
// have no effect.
SeasonTeam lay_out_season_team(ScoreMemory& m, const SeasonSpec& spec) {
    using testkit::synthetic::lay_out_g1_block_chain;
    SeasonTeam laid;
    laid.team = m.object(0x100);
    m.writer.write_u8(laid.team + 0x2f, spec.kind);
    m.writer.write_u16(laid.team + 0xa8, 0x1234);
    if (!spec.club) return laid;
    const std::uint64_t club = m.object(0x200);
    m.writer.write_u64(laid.team + 0x30, club);
    // This index must agree with the slot 8 * 2 used for the nation's entry below, or the entry
    // would not be found.
    m.writer.write_u8(club + 0xb9, 2);
    if (spec.nation) {
        const std::uint64_t nation = m.object(0x200);
        m.writer.write_u64(club + (spec.kind == 0 ? 0xd8 : 0x170), nation);
        if (spec.nation_entry) {
            const std::uint64_t entry = m.object(0x600);
            // Read as a signed 16-bit number this is -16. The test of the sign table depends on
            // its being negative.
            m.writer.write_u16(entry + 0x56a, 0xfff0);
            m.writer.write_u64(nation + 0x108 + 8 * 2, entry);
        }
    }
    if (!spec.competition) return laid;
    const std::uint64_t comp = m.object(0x200);
    m.writer.write_u64(laid.team + 0x50, comp);
    m.writer.write_u8(comp + 0x1aa, spec.comp_1aa);
    if (!spec.season) return laid;
    const std::uint64_t season = m.object(0x600);
    m.writer.write_u64(comp + 0xb0, season);
    // An empty list of counts leaves the pointer null, which the case that falls back on +0x4f8
    // relies on.
    m.writer.write_u64(season + 0x500, lay_out_g1_block_chain(m.writer, spec.chain_500));
    m.writer.write_u64(season + 0x4f8, lay_out_g1_block_chain(m.writer, spec.chain_4f8));
    m.writer.write_u64(season + 0x568, 0x10000);
    // The cases vary just the distance between end and begin. A span of 4 * 8 gives the end
    // 0x10020, and -8 * 8 gives 0xffc0, below the begin.
    m.writer.write_u64(season + 0x570, static_cast<std::uint64_t>(0x10000 + spec.span));
    if (spec.settings) {
        laid.settings = m.object(0x800);
        m.writer.write_u64(season + 0x378, laid.settings);
    }
    return laid;
}

// The game's factor K 0x4bff888 and its two-entry table 0x4c04408.
void write_entry_constants(ScoreMemory& m, float factor) {
    testkit::synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4bff888, factor);
    const std::uint64_t table = MODULE + m.rvas(0x4c04408);
    // The two entries differ, but the test of this table goes by the address that was read, not by
    // the value.
    m.writer.write_u32(table, 0x3f800000);
    m.writer.write_u32(table + 4, 0x40000000);
}

struct SeasonCase {
    const char* what;
    SeasonSpec spec;
    std::string expected;
};

// A "false" means that a condition failed early. A team that passes them all ends in one of two
// refusals, since the check goes on into game code that is not ported.
TEST(TeamSeasonCheck, AnswersNoOrStopsAtTheGamesUnportedBranch) {
    const std::string NOT_PORTED = "0x1216e80 (from 0x1216ba0) not ported";
    const std::string NOT_RESOLVED = "0x1216ba0: season vt+0x70 not resolved";
    // The span divided by 8 is compared with the elements in the chain. Chain {2, 1} holds 3: a
    // span of 4 elements is more and stops at the unresolved season slot, a span of 3 is not more
    // and goes on to the unported branch. With {5} at +0x500 and {1} at +0x4f8, a span of 2 is
    // measured against 5. The comparison is signed, so a span of -8 elements does not count as
    // more than 1.
    const SeasonCase cases[] = {
        {"a team of type 1", {.kind = 1, .club = false}, "false"},
        {"no club", {.club = false}, "false"},
        {"a club without a nation", {.nation = false}, "false"},
        {"a national team with readable fields", {.kind = 2}, "false"},
        {"a national team's entry is still read", {.kind = 2, .nation_entry = false}, "entry +0x56a"},
        {"no competition", {.competition = false}, "false"},
        {"a competition without a season", {.season = false}, "false"},
        {"a competition with its +0x1aa byte set", {.comp_1aa = 1}, "false"},
        {"no chain and no settings", {}, NOT_PORTED},
        {"no chain, with settings", {.settings = true}, NOT_PORTED},
        {"more elements than the chain holds", {.chain_500 = {2, 1}, .span = 4 * 8}, NOT_RESOLVED},
        {"as many elements as the chain holds", {.chain_500 = {2, 1}, .span = 3 * 8}, NOT_PORTED},
        {"the chain at +0x4f8 when +0x500 is null", {.chain_4f8 = {1}, .span = 2 * 8}, NOT_RESOLVED},
        {"+0x500 before +0x4f8", {.chain_500 = {5}, .chain_4f8 = {1}, .span = 2 * 8}, NOT_PORTED},
        {"an end below the begin", {.chain_500 = {1}, .span = -8 * 8}, NOT_PORTED},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // Written once per build before the loop; the cases share this memory, and each lays out a
        // fresh team in it.
        write_entry_constants(m, 4.0F);
        for (const SeasonCase& c : cases)
            EXPECT_EQ(outcome(team_season_check(m.memory, MODULE, lay_out_season_team(m, c.spec).team)),
                      c.expected)
                << c.what;
    }
}

TEST(TeamSeasonCheck, ReadsTheSignTableByTheQuotientsSign) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::uint64_t table = MODULE + m.rvas(0x4c04408);
        // With 4.0 the entry's -16 keeps its sign, the sign bit is set and index 0 is read; with
        // -4.0 the sign flips and index 1, four bytes further, is read.
        for (float factor : {4.0F, -4.0F}) {
            write_entry_constants(m, factor);
            // The entry's +0x56a is negative: a negative factor gives a clear sign bit, index 1.
            const std::uint64_t team = lay_out_season_team(m, {.kind = 2}).team;
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(team_season_check(m.memory, MODULE, team)), "false");
            const std::uint64_t expected = table + (factor < 0 ? 4 : 0);
            bool read = false;
            // Searches the whole log, so the test does not depend on how many reads come before
            // the table's.
            for (const auto& record : m.memory.read_log())
                read = read || record.address == expected;
            EXPECT_TRUE(read) << factor;
        }
        // Must follow the loop, which needs the table readable. The new team shows that a failed
        // table read becomes a refusal and not a "false".
        m.memory.make_unreadable(table & ~std::uint64_t{0xfff});
        EXPECT_EQ(outcome(team_season_check(m.memory, MODULE, lay_out_season_team(m, {.kind = 2}).team)),
                  "table 0x4c04408");
    }
}

TEST(TeamSeasonCheck, ReadsTheSettingsFieldsBeforeItStops) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        write_entry_constants(m, 4.0F);
        const SeasonTeam laid = lay_out_season_team(m, {.settings = true});
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(team_season_check(m.memory, MODULE, laid.team)),
                  "0x1216e80 (from 0x1216ba0) not ported");
        const auto& log = m.memory.read_log();
        // Guards the subtractions below: size() is unsigned, and size() - 2 on a shorter log would
        // wrap to a huge index.
        ASSERT_GE(log.size(), 2U);
        // Counted from the end, because what is pinned is that these two fields are the last reads
        // before the refusal, +0x7e0 before +0x7d8.
        EXPECT_EQ(log[log.size() - 2].address, laid.settings + 0x7e0);
        EXPECT_EQ(log[log.size() - 1].address, laid.settings + 0x7d8);
    }
}

} // namespace
} // namespace tessary::interest27::native::team_accessors_test
