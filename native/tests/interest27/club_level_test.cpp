/*
 * Checks how a club's level is found and scaled, using game memory that the fixtures lay out.
 * club_level_check ties the parts together: it gets the level that club_idn_level finds and scales
 * it by kind as club_level_case does, while club_nation_entry draws on link_list and the
 * team_club_nation answer. Results are compared as text, so a number and a refusal label go
 * through the same EXPECT_EQ. Several tests also compare the memory read log, which fixes the
 * order of reads and shows which fields stay unread, so setup that reads memory has to come before
 * clear_read_log.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "club_level_fixture.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/link_list.hpp"
#include "interest27/native/team_club_nation.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_level_test {
namespace {

using club_level_fixture::ClubSpec;
using club_level_fixture::DATE_MODE;
using club_level_fixture::HIGH_BOUND;
using club_level_fixture::LaidClub;
using club_level_fixture::LevelGame;
using club_level_fixture::NATION_TABLE;
using club_level_fixture::Teams;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using testkit::synthetic::G1LinkLayout;
using testkit::synthetic::G1StoredDate;
using ReadRecord = testkit::SegmentMemory::ReadRecord;
using Constants = std::map<std::uint64_t, std::optional<float>>;

// Running a case under both checks that the answer does not depend on where a build keeps its
// constants, since the translated build reaches them through address pairs.
constexpr Build BUILDS[] = {Build::Reference, Build::Translated};
// NaN compares false with every number, so a level block holding it cannot count as above the
// bound and takes the lower factor.
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Flattens both layers of the result into one string: a refusal gives its label, an empty optional
// gives "none" and a value gives its decimal digits. A club without a first team is an answer and
// not a refusal, so the two must stay distinguishable.
std::string value_or_refusal(const Ported<std::optional<std::int16_t>>& result) {
    if (!result) return std::string(result.error().text());
    return *result ? std::to_string(**result) : "none";
}

// ---- The club's first team and its value ----

TEST(ClubFirstTeam, IsTheFirstItemOfTheTeamVectorUnlessItIsNull) {
    // An empty vector and a vector whose first item is null have to give the same "none", for the
    // team as well as for its value.
    for (Build build : BUILDS) {
        for (Teams teams : {Teams::None, Teams::NullFirst, Teams::First}) {
            LevelGame game(build);
            // The negative value shows that the sign is kept: the same 16 bits read as unsigned
            // would print 65534 instead of -2.
            const LaidClub club = game.club({.teams = teams, .team_value = -2});
            const std::string team = teams == Teams::First ? score_fixture::hex(club.team0) : "none";
            EXPECT_EQ(outcome(club_first_team(game.memory, club.club)), team);
            const std::string value = teams == Teams::First ? "-2" : "none";
            EXPECT_EQ(value_or_refusal(club_team_value_raw(game.memory, club.club)), value);
        }
    }
    // The vector at address 0x10 cannot be read. Both functions must report that with the same
    // label and not turn it into "none", which would hide a failed read behind a valid answer.
    LevelGame game(Build::Reference);
    EXPECT_EQ(outcome(club_first_team(game.memory, 0x10)), "club teams");
    EXPECT_EQ(value_or_refusal(club_team_value_raw(game.memory, 0x10)), "club teams");
}

// The lowest 16-bit value checks the sign at its limit, and 0 checks that a value of zero is still
// a value and not the "none" of a missing team.
TEST(ClubTeamValueRaw, IsTheFirstTeamsSigned16BitValue) {
    for (std::int16_t value : {std::int16_t{9500}, std::int16_t{-32768}, std::int16_t{0}}) {
        LevelGame game(Build::Reference);
        const LaidClub club = game.club({.team_value = value});
        EXPECT_EQ(value_or_refusal(club_team_value_raw(game.memory, club.club)), std::to_string(value));
    }
}

// ---- The level case ----

struct LevelCase {
    const char* name;
    std::uint8_t kind;
    std::int32_t level;
    // Fields a row leaves out keep the fixture's defaults, which give the club a first team but no
    // level block and no nation.
    ClubSpec club;
    std::string expected;
    // Replaces single constants of the game memory, keyed by address; the empty default leaves
    // them as the fixture wrote them.
    Constants constants = {};
};

// Expected values are the level times a factor, cut toward zero, with a cap for some kinds. Kind 2
// gives 1000 * 1.5 = 1500, but 30000 * 1.5 = 45000 is held at 30000; kind 3 gives 20000 * 2.25 =
// 45000 uncapped. Kind 7 with nation 771 gives 1000 * 0.5625 = 562.5, so 562. The cap is a
// minimum, so negative results pass. In kind 8 the stage is compared as a signed number: 2 and 127
// refuse, while 1 and -128 give 1000 * 3 = 3000.
const LevelCase LEVEL_CASES[] = {
    {"kind 0 passes the level through", 0, 1000, {}, "1000"},
    {"kind 1 too", 1, 1000, {.block_1b4 = 1.0F}, "1000"},
    {"kind 11 too", 11, -7, {}, "-7"},
    {"kind 255 too", 255, 1000, {}, "1000"},
    {"kind 2", 2, 1000, {}, "1500"},
    {"kind 2 on a product of 45,000 is capped", 2, 30000, {}, "30000"},
    {"kind 5 is kind 2", 5, 30000, {}, "30000"},
    {"kind 2 with a negative level takes the smaller", 2, -1000, {}, "-1500"},
    {"kind 3 on a product of 45,000 is not capped", 3, 20000, {}, "45000"},
    {"kind 3 saturates below", 3, -1'000'000'000, {}, "-2147483648"},
    {"kind 4 without a level block is not high", 4, 1000, {}, "750"},
    {"kind 4 with a high level block", 4, 1000, {.block_1b4 = 0.75F}, "1250"},
    {"kind 4 with a level block at the bound", 4, 1000, {.block_1b4 = 0.5F}, "750"},
    {"kind 4 on a NaN level block", 4, 1000, {.block_1b4 = NOT_A_NUMBER}, "750"},
    {"kind 4 capped", 4, 40000, {.block_1b4 = 1.0F}, "33000"},
    {"kind 6", 6, 1000, {}, "1125"},
    {"kind 6 capped", 6, 27000, {}, "30000"},
    {"kind 7 high", 7, 1000, {.nation_d8 = 771, .block_1b4 = 1.0F}, "1375"},
    {"kind 7 without a first team", 7, 1000, {.teams = Teams::None, .nation_d8 = 771}, "625"},
    {"kind 7 with a null first item", 7, 1000, {.teams = Teams::NullFirst, .nation_d8 = 771}, "625"},
    {"kind 7 whose first team has no club", 7, 1000, {.team_club = false, .nation_d8 = 771}, "625"},
    {"kind 7 without a nation", 7, 1000, {}, "625"},
    {"kind 7 with nation 771", 7, 1000, {.nation_d8 = 771}, "562"},
    {"kind 7 with nation 799", 7, 1000, {.nation_d8 = 799}, "750"},
    {"kind 7 with another nation", 7, 1000, {.nation_d8 = 10}, "875"},
    {"kind 7 reads +0x170 for a non-club team",
     7,
     1000,
     {.team_2f = 1, .nation_d8 = 10, .nation_170 = 771},
     "562"},
    {"kind 7 for a non-club team without a nation at +0x170",
     7,
     1000,
     {.team_2f = 1, .nation_d8 = 771},
     "625"},
    {"kind 7 capped", 7, 40000, {.nation_d8 = 10}, "33000"},
    {"kind 8 without a competition", 8, 1000, {}, "3000"},
    {"kind 8 at stage 2", 8, 1000, {.stage = 2}, "0x125e8d0 not ported"},
    {"kind 8 at stage 127", 8, 1000, {.stage = 127}, "0x125e8d0 not ported"},
    {"kind 8 at stage 1", 8, 1000, {.stage = 1}, "3000"},
    {"kind 8 at the signed stage 0x80", 8, 1000, {.stage = -128}, "3000"},
    {"kind 8 at stage 2 without +0xb0", 8, 1000, {.stage = 2, .competition_b0 = false}, "3000"},
    {"kind 8 at stage 2 whose first team has no club", 8, 1000, {.team_club = false, .stage = 2}, "3000"},
    {"kind 8 without a first team", 8, 1000, {.teams = Teams::None}, "3000"},
    {"kind 8 is not capped and saturates", 8, 1'000'000'000, {}, "2147483647"},
    {"kind 9 converts through a float", 9, 16777217, {}, "16777216"},
    {"kind 9 at the top", 9, 2147483647, {}, "2147483647"},
    {"kind 10", 10, 1000, {}, "250"},
    {"kind 10 with a NaN constant", 10, 1000, {}, "0", {{0x4c03f70, NOT_A_NUMBER}}},
};

// The extreme rows guard the conversion back to an integer, because casting a float outside the
// int32 range is undefined in C++. 1,000,000,000 * 3 must end at 2147483647, and a NaN product
// must end at 0. The kind 9 row of 16777217 comes back as 16777216 because a float has only 24
// bits of precision.
TEST(ClubLevelCase, ScalesTheLevelByItsKind) {
    for (Build build : BUILDS) {
        for (const LevelCase& c : LEVEL_CASES) {
            LevelGame game(build, 0, c.constants);
            const LaidClub club = game.club(c.club);
            // The level is passed in directly, so neither the IDN record nor the date mode has a
            // part in these results.
            EXPECT_EQ(outcome(club_level_case(game.memory, MODULE, club.club, c.kind, c.level)), c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
    }
}

// Each case makes one constant untranslatable. The expected text is that constant's label when the
// path needs it, or a plain number when the path never gets to it.
struct UntranslatedCase {
    const char* name;
    std::uint64_t rva; // the constant the running build cannot translate
    std::uint8_t kind;
    ClubSpec club;
    std::string expected;
};

// The rows show which constants a path touches, beyond those that decide its result. Kind 0
// returns the level unchanged, yet with a level block it still fails on the bound. Kind 7 reads
// its first constant even for a club without teams. Nation 799 has a constant of its own, so
// losing the table leaves its 1000 * 0.75 = 750 intact.
const UntranslatedCase UNTRANSLATED_CASES[] = {
    {"kind 8", 0x4dde060, 8, {}, "K level case"},
    {"kind 10", 0x4c03f70, 10, {}, "K level case"},
    {"kind 2", 0x4c00150, 2, {}, "K level case"},
    {"kind 7 without a nation still reads its first constant",
     0x4dde054,
     7,
     {.teams = Teams::None},
     "K level case"},
    {"kind 7 with nation 799", 0x4dde04c, 7, {.nation_d8 = 799}, "K level case"},
    {"kind 7 with nation 771", NATION_TABLE, 7, {.nation_d8 = 771}, "K level case 0x4dde058[i]"},
    {"kind 7 with another nation", NATION_TABLE, 7, {.nation_d8 = 10}, "K level case 0x4dde058[i]"},
    {"kind 7 with nation 799 does not read the table", NATION_TABLE, 7, {.nation_d8 = 799}, "750"},
    {"kind 0 with a level block reads the bound", HIGH_BOUND, 0, {.block_1b4 = 1.0F}, "K 0x4c01c4c"},
    {"kind 0 without a level block does not", HIGH_BOUND, 0, {}, "1000"},
    {"any kind reads the date mode first", DATE_MODE, 0, {}, "G 0x581c351"},
};

TEST(ClubLevelCase, AConstantTheBuildCannotTranslateRefusesWithItsLabel) {
    for (const UntranslatedCase& c : UNTRANSLATED_CASES) {
        // The translated build's memory, under a profile that lacks the one pair.
        LevelGame game(Build::Translated);
        std::vector<RvaPair> pairs = testkit::synthetic::gate1_translation_pairs();
        // Only the pair for this row's address goes, so every other constant still translates and
        // a refusal can come from nowhere else.
        std::erase_if(pairs, [&](const RvaPair& pair) { return pair.key == c.rva; });
        const testkit::TranslatingProfile profile(pairs);
        // Declared after the pairs and the profile, so it is destroyed before them and the
        // installed profile does not outlast what it was made from. It has to be in place before
        // the call under test below.
        const ScopedBuildProfile installed(profile.profile());
        const LaidClub club = game.club(c.club);
        // club_level_case does not read the date mode, so that row goes through club_level_check,
        // which reads it before anything else. The 0 is the person, meaning none.
        const auto result = c.rva == DATE_MODE
                                ? club_level_check(game.memory, MODULE, club.club, 0, c.kind)
                                : club_level_case(game.memory, MODULE, club.club, c.kind, 1000);
        EXPECT_EQ(outcome(result), c.expected) << c.name;
    }
}

// A club whose fields from `readable` bytes on lie in an unreadable page.
std::uint64_t club_cut_at(LevelGame& game, std::uint64_t readable) {
    // Three pages' worth of bytes leave room for one whole aligned page with at least 0x1000 bytes
    // before it, wherever the block starts. The unreadable page then stays inside this allocation
    // and cannot cover another object.
    const std::uint64_t block = game.writer.allocate(0x3000);
    // Rounds up to a page boundary at least 0x1000 bytes into the block. A block at 0x10000 gives
    // 0x11000, and one at 0x10010 gives 0x12000. The returned address lies `readable` bytes before
    // that boundary, so `readable` must not exceed 0x1000.
    const std::uint64_t page = (block + 0x1fff) & ~std::uint64_t{0xfff};
    game.memory.make_unreadable(page);
    return page - readable;
}

// These kinds return the level as it is, so skipping their reads would look harmless, but a failed
// read must still refuse. Each cut lets the call get one step further: 0x18 ends before the team
// vector, 0x28 just after its two bounds, and 0x110 just after the pointer to the level block.
TEST(ClubLevelCase, PassThroughKindsStillReadTheTeamsAndTheLevelBlock) {
    for (std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{11}}) {
        LevelGame game(Build::Reference);
        EXPECT_EQ(outcome(club_level_case(game.memory, MODULE, club_cut_at(game, 0x18), kind, 1000)),
                  "club teams");
        EXPECT_EQ(outcome(club_level_case(game.memory, MODULE, club_cut_at(game, 0x28), kind, 1000)),
                  "CLUB +0x108");
        const std::uint64_t club = club_cut_at(game, 0x110);
        // The club is readable up to and including this pointer, and the block it leads to stops
        // right before its float at +0x1b4, which makes that float the first read to fail.
        game.writer.write_u64(club + 0x108, club_cut_at(game, 0x1b4));
        EXPECT_EQ(outcome(club_level_case(game.memory, MODULE, club, kind, 1000)), "CLUB+0x108 +0x1b4");
    }
}

// The reads every kind makes first: the team vector and its first item, the level block, its float and
// the bound.
std::vector<ReadRecord> common_reads(const LevelGame& game, const LaidClub& club, std::uint64_t first_item) {
    // Holds only for a club that has a first item and a level block. Without a block the last two
    // reads do not happen, as the untranslated bound shows for kind 0. The reads at +0x18 and
    // +0x20 are the vector's begin and end.
    return {{club.club + 0x18, 8},  {club.club + 0x20, 8},   {first_item, 8},
            {club.club + 0x108, 8}, {club.block + 0x1b4, 4}, {game.global(HIGH_BOUND), 4}};
}

// Goes through the same logged memory as the code under test, so it has to be called before
// clear_read_log, or its own read would appear in the comparison.
std::uint64_t first_item(const LevelGame& game, const LaidClub& club) {
    return *read_u64(game.memory, club.club + 0x18, "test");
}

TEST(ClubLevelCase, ReadsInTheGameOrder) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        {
            LevelGame game(build);
            // 0.25 is below the bound of 0.5, so the club has a level block that gets read but
            // does not take the high factor. That lets kind 7 go on to the nation.
            const LaidClub club = game.club({.nation_d8 = 771, .block_1b4 = 0.25F});
            const std::uint64_t item = first_item(game, club);
            game.memory.clear_read_log();
            ASSERT_EQ(outcome(club_level_case(game.memory, MODULE, club.club, 0, 1000)), "1000");
            // Kind 0 stops after the common reads; kind 7 below must begin with exactly the same
            // ones and only then add its own.
            EXPECT_EQ(game.memory.read_log(), common_reads(game, club, item));

            game.memory.clear_read_log();
            ASSERT_EQ(outcome(club_level_case(game.memory, MODULE, club.club, 7, 1000)), "562");
            std::vector<ReadRecord> expected = common_reads(game, club, item);
            // The first constant is read before the team is looked at. The team's club and its
            // byte at +0x2f then decide where the nation comes from, here the club's +0xd8. Nation
            // 771 selects the second float of the table, hence the offset of 4.
            const std::vector<ReadRecord> nation_case = {
                {game.global(0x4dde054), 4}, {club.team0 + 0x30, 8},    {club.team0 + 0x2f, 1},
                {club.club + 0xd8, 8},       {club.nation_d8 + 0xc, 4}, {game.global(NATION_TABLE) + 4, 4}};
            expected.insert(expected.end(), nation_case.begin(), nation_case.end());
            EXPECT_EQ(game.memory.read_log(), expected);
        }
        {
            LevelGame game(build);
            const LaidClub club = game.club({.stage = 2, .block_1b4 = 0.25F});
            const std::uint64_t item = first_item(game, club);
            game.memory.clear_read_log();
            ASSERT_EQ(outcome(club_level_case(game.memory, MODULE, club.club, 8, 1000)),
                      "0x125e8d0 not ported");
            std::vector<ReadRecord> expected = common_reads(game, club, item);
            // No constant of kind 8 appears here, because the refusal comes before the factor is
            // needed. The stage at +0x1aa is a single byte and is tested before +0xb0 is read.
            const std::vector<ReadRecord> competition = {{club.team0 + 0x30, 8},
                                                         {club.team0 + 0x50, 8},
                                                         {club.competition + 0x1aa, 1},
                                                         {club.competition + 0xb0, 8}};
            expected.insert(expected.end(), competition.begin(), competition.end());
            EXPECT_EQ(game.memory.read_log(), expected);
        }
    }
}

// ---- The IDN level and the level check ----

struct IdnCase {
    const char* name;
    std::uint8_t date_mode;
    // An empty stamp lays out a club with no IDN record at all, which is refused differently from
    // a record whose stamp is stale.
    std::optional<G1StoredDate> stamp;
    std::int32_t level;
    std::string expected;
};

// A stamp counts as stale only on day 1 of 1900: day 2 of that year and day 1 of 1901 both pass.
// The day word 0x201 is stale too, since its bit 0x200 takes no part in the comparison and leaves
// day 1. Date modes 1 and 2 refuse whatever the record holds, while 3 behaves like 0. A level has
// to be at least 1.
const IdnCase IDN_CASES[] = {
    {"a fresh stamp", 0, G1StoredDate{.day = 100, .year = 2026}, 1000, "1000"},
    {"date mode 3", 3, G1StoredDate{.day = 100, .year = 2026}, 1000, "1000"},
    {"date mode 1", 1, G1StoredDate{.day = 100, .year = 2026}, 1000, "0x10e45b0 (G 0x581c351)"},
    {"date mode 2", 2, std::nullopt, 1000, "0x10e45b0 (G 0x581c351)"},
    {"no IDN record", 0, std::nullopt, 1000, "CLUB +0x100 null"},
    {"day 1 of 1900", 0, G1StoredDate{.day = 1, .year = 1900}, 1000, "0x10e45b0 (stale level stamp)"},
    {"day word 0x201 of 1900", 0, G1StoredDate{.day = 0x201, .year = 1900}, 1000,
     "0x10e45b0 (stale level stamp)"},
    {"day 2 of 1900", 0, G1StoredDate{.day = 2, .year = 1900}, 1000, "1000"},
    {"day 1 of 1901", 0, G1StoredDate{.day = 1, .year = 1901}, 1000, "1000"},
    {"a level of 1", 0, G1StoredDate{.day = 100, .year = 2026}, 1, "1"},
    {"a level of 0", 0, G1StoredDate{.day = 100, .year = 2026}, 0, "0x10e45b0 (level <= 0)"},
    {"a level of -5", 0, G1StoredDate{.day = 100, .year = 2026}, -5, "0x10e45b0 (level <= 0)"},
};

// The refusal labels differ although they name the same routine, so a caller can tell a date mode,
// a stale stamp and a level of zero or less apart.
TEST(ClubIdnLevel, IsTheIdnRecordsLevelWhenItsStampWasSet) {
    for (Build build : BUILDS) {
        for (const IdnCase& c : IDN_CASES) {
            LevelGame game(build, c.date_mode);
            const LaidClub club = game.club({.stamp = c.stamp, .level = c.level});
            EXPECT_EQ(outcome(club_idn_level(game.memory, MODULE, club.club)), c.expected) << c.name;
        }
    }
}

// The year at +0xbe comes first, and the day at +0xbc matters only if the year is 1900. Reading
// both every time would give the same level but break the order recorded here.
TEST(ClubIdnLevel, ReadsTheDayOnlyInTheYear1900) {
    for (Build build : BUILDS) {
        for (std::uint16_t year : {std::uint16_t{1900}, std::uint16_t{2026}}) {
            LevelGame game(build);
            const LaidClub club = game.club({.stamp = G1StoredDate{.day = 2, .year = year}});
            game.memory.clear_read_log();
            ASSERT_EQ(outcome(club_idn_level(game.memory, MODULE, club.club)), "1000");
            std::vector<ReadRecord> expected = {
                {game.global(DATE_MODE), 1}, {club.club + 0x100, 8}, {club.idn + 0xbe, 2}};
            if (year == 1900) expected.push_back({club.idn + 0xbc, 2});
            expected.push_back({club.idn + 0xc4, 4});
            EXPECT_EQ(game.memory.read_log(), expected) << year;
        }
    }
}

// The club address 0x10 cannot be read, so getting the date mode's label and not the club's proves
// that the mode is tested first. The log confirms it with a single one-byte read.
TEST(ClubIdnLevel, DateModesOneAndTwoRefuseBeforeTheClubIsRead) {
    for (std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}}) {
        LevelGame game(Build::Translated, mode);
        game.memory.clear_read_log();
        EXPECT_EQ(outcome(club_idn_level(game.memory, MODULE, 0x10)), "0x10e45b0 (G 0x581c351)");
        EXPECT_EQ(game.memory.read_log(), (std::vector<ReadRecord>{{game.global(DATE_MODE), 1}}));
    }
}

struct CheckCase {
    const char* name;
    // Only whether there is a person matters to these cases, so a flag is enough and the test
    // makes the object itself.
    bool person;
    ClubSpec club;
    std::uint8_t kind;
    std::string expected;
    // Placed last with a default so that only the row that needs another mode has to name it.
    std::uint8_t date_mode = 0;
};

// The level block's +0x1c8 matters only with a person and a value above 0: 5 refuses, while 0 and
// -1 go on to the scaling. The level of 1000 then gives 1000 * 0.625 = 625 for kind 7 without a
// nation and 1000 * 1.125 = 1125 for kind 6. Refusals of the IDN level come through with their
// labels unchanged.
const CheckCase CHECK_CASES[] = {
    {"without a person the block's +0x1c8 is not looked at",
     false,
     {.block_1b4 = 0.25F, .block_1c8 = 5},
     7,
     "625"},
    {"a person and a positive +0x1c8", true, {.block_1b4 = 0.25F, .block_1c8 = 5}, 7, "0xf9ff50 not ported"},
    {"a person and a +0x1c8 of 0", true, {.block_1b4 = 0.25F, .block_1c8 = 0}, 7, "625"},
    {"a person and a negative +0x1c8", true, {.block_1b4 = 0.25F, .block_1c8 = -1}, 7, "625"},
    {"a person and no level block", true, {}, 7, "625"},
    {"kind 6", true, {}, 6, "1125"},
    {"kind 0", true, {}, 0, "1000"},
    {"date mode 2", false, {}, 7, "0x10e45b0 (G 0x581c351)", 2},
    {"a stale stamp",
     true,
     {.stamp = G1StoredDate{.day = 1, .year = 1900}},
     7,
     "0x10e45b0 (stale level stamp)"},
    {"a level of 0", true, {.level = 0}, 0, "0x10e45b0 (level <= 0)"},
};

TEST(ClubLevelCheck, ScalesTheIdnLevelAfterTheLevelBlockTest) {
    for (Build build : BUILDS) {
        for (const CheckCase& c : CHECK_CASES) {
            LevelGame game(build, c.date_mode);
            const LaidClub club = game.club(c.club);
            // An address of 0 stands for no person. Otherwise a small blank object will do,
            // because only its being there counts.
            const std::uint64_t person = c.person ? game.object(0x10) : 0;
            EXPECT_EQ(outcome(club_level_check(game.memory, MODULE, club.club, person, c.kind)), c.expected)
                << c.name;
        }
    }
}

TEST(ClubLevelCheck, ReadsTheDateModeAgainForTheIdnLevel) {
    for (Build build : BUILDS) {
        LevelGame game(build);
        const LaidClub club = game.club({.block_1b4 = 0.25F});
        const std::uint64_t item = first_item(game, club);
        game.memory.clear_read_log();
        ASSERT_EQ(outcome(club_level_check(game.memory, MODULE, club.club, game.object(0x10), 0)), "1000");
        // The date mode appears twice, once for the check itself and once for the IDN level, and
        // the pointer at +0x108 is read again among the common reads. Keeping the first result to
        // save a read would change this log.
        std::vector<ReadRecord> expected = {{game.global(DATE_MODE), 1}, {club.club + 0x108, 8},
                                            {club.block + 0x1c8, 4},     {game.global(DATE_MODE), 1},
                                            {club.club + 0x100, 8},      {club.idn + 0xbe, 2},
                                            {club.idn + 0xc4, 4}};
        const std::vector<ReadRecord> level_case = common_reads(game, club, item);
        expected.insert(expected.end(), level_case.begin(), level_case.end());
        EXPECT_EQ(game.memory.read_log(), expected);
    }
}

// ---- The link walk ----

struct LinkCase {
    const char* name;
    std::vector<G1LinkLayout> links; // a target of 1 stands for the wanted one, 2 for another
    std::uint64_t wanted_target;     // 1: the wanted one, 0: any
    std::string expected;
};

// A link's type is tested before its state: an unresolved link of type 8 is passed over, while one
// of the wanted type stops the walk with a refusal. A wanted target of 0 accepts a link to any
// object, but a link whose own target is null still does not count.
const LinkCase LINK_CASES[] = {
    {"no links", {}, 1, "false"},
    {"a link to the target with the value", {{.target = 1, .value = 1}}, 1, "true"},
    {"a link to the target with another value", {{.target = 1, .value = 2}}, 1, "false"},
    {"a link to another target", {{.target = 2, .value = 1}}, 1, "false"},
    {"any target", {{.target = 2, .value = 1}}, 0, "true"},
    {"any target but a null one", {{.target = 0, .value = 1}}, 0, "false"},
    {"a link of another type is passed over", {{.target = 1, .value = 1, .type = 3, .state = 0}}, 1, "false"},
    {"the second link counts", {{.target = 2, .value = 1}, {.target = 1, .value = 1}}, 1, "true"},
    {"an unresolved link",
     {{.target = 1, .value = 1, .state = 1}},
     1,
     "unresolved link (registry lookup not ported)"},
    {"an unresolved link of another type is passed over",
     {{.target = 1, .value = 1, .type = 8, .state = 1}, {.target = 1, .value = 1}},
     1,
     "true"},
};

TEST(LinkList, FindsARegisteredLinkWithTheValueToTheTarget) {
    for (const LinkCase& c : LINK_CASES) {
        LevelGame game(Build::Reference);
        const std::uint64_t wanted = game.object(0x10);
        const std::uint64_t other = game.object(0x10);
        // A copy, because the table is constant and its placeholder targets have to become
        // addresses that exist only in this game's memory.
        std::vector<G1LinkLayout> links = c.links;
        for (G1LinkLayout& link : links)
            link.target = link.target == 1 ? wanted : link.target == 2 ? other : 0;
        const std::uint64_t object = game.object(0xb0);
        game.writer.write_u64(object + 0xa0, testkit::synthetic::lay_out_g1_links(game.writer, links));
        // The third argument is the value a link must carry, so a link with value 2 fails even
        // when its target is right.
        EXPECT_EQ(outcome(link_list(game.memory, object, 1, c.wanted_target == 1 ? wanted : 0)), c.expected)
            << c.name;
    }
}

TEST(LinkList, RefusesAVectorOfTheWrongShape) {
    struct Case {
        const char* name;
        std::int64_t span;
        std::string expected;
    };
    // The span is the distance in bytes from begin to end. It must not be negative, must be a
    // multiple of the 8-byte item and may hold at most 100,000 items, so the last two rows sit on
    // either side of the limit. The -1 is a marker for leaving the record out, which counts as an
    // empty list.
    const Case cases[] = {
        {"no record", -1, "false"},
        {"an end below the begin", -8, "link list bounds"},
        {"a span of 12 bytes", 12, "link list bounds"},
        {"100,001 items", 8 * 100'001, "link list bounds"},
        {"100,000 items", 8 * 100'000, "false"},
    };
    for (const Case& c : cases) {
        LevelGame game(Build::Reference);
        const std::uint64_t object = game.object(0xb0);
        if (c.span != -1) {
            // Every item is the same link, of a type the walk passes over.
            const std::uint64_t link = game.object(0x10);
            const std::uint64_t begin = game.writer.allocate(8 * 100'000);
            // Only the accepted span is walked, so only it needs its items filled in. The others
            // must be refused from their bounds alone; the one of 100,001 items even ends 8 bytes
            // past this allocation.
            if (c.span == 8 * 100'000)
                for (std::uint64_t i = 0; i < 100'000; ++i)
                    game.writer.write_u64(begin + 8 * i, link);
            const std::uint64_t record = game.writer.allocate(16);
            testkit::synthetic::write_vector_bounds(game.writer, record, begin,
                                                    begin + static_cast<std::uint64_t>(c.span));
            game.writer.write_u64(object + 0xa0, record);
        }
        EXPECT_EQ(outcome(link_list(game.memory, object, 1, 0)), c.expected) << c.name;
    }
}

// ---- The nation entry ----

// What team_club_nation answers for the person: another entry, the club's entry, or nothing at all.
enum class Own { Other, Entry, Unanswered };

// The defaults describe a person whose own entry is a different one, who passes the second entry's
// list and has no links. Such a person leaves the value unchanged.
struct NationEntryCase {
    const char* name;
    std::int32_t value;
    std::string expected;
    bool nation = true;
    bool entry = true; // the nation's entry at the club's index
    // Counts when the second entry does not decide: 112 for a person who is not listed or when
    // there is no second entry, and 787 when the entry is the person's own.
    std::uint32_t entry_id = 10;
    std::optional<std::uint32_t> second_id = 10; // none: a null second entry
    bool listed = true;                          // the person passes the second entry's player list
    Own own = Own::Other;
    std::vector<G1LinkLayout> links = {}; // a target of 1 stands for the club's entry, 2 for another
};

// The numbers fit a factor followed by a cap. A listed second entry of id 112 gives 1000 * 2.5 =
// 2500, and 20000 * 2.5 = 50000 is held at 25000; id 143 gives 10000 * 4 = 40000, held at 35000. A
// link gives 1000 * 1.5 = 1500, and 25000 * 1.5 = 37500 is held at 35000. From 30000 on the links
// are not walked, which is why the unresolved link in that row does not refuse.
const NationEntryCase NATION_ENTRY_CASES[] = {
    {"no nation", 1000, "1000", false},
    {"no entry at the club's index", 1000, "1000", true, false},
    {"a listed second entry of id 112", 1000, "2500", true, true, 10, 112},
    {"the same capped", 20000, "25000", true, true, 10, 112},
    {"a listed second entry of id 132", 1000, "4000", true, true, 10, 132},
    {"a listed second entry of id 143", 1000, "4000", true, true, 10, 143},
    {"the same capped", 10000, "35000", true, true, 10, 143},
    {"a second entry of id 110 refuses in its player list", 1000, "G1 uncovered block 0xf9f1d9", true, true,
     10, 110},
    {"a second entry of id 133 refuses in its player list", 1000, "G1 uncovered block 0xf9f254", true, true,
     10, 133},
    {"a listed second entry of another id", 1000, "1000", true, true, 10, 20},
    {"not listed, an entry of id 112", 1000, "2000", true, true, 112, 112, false},
    {"the same capped", 15000, "20000", true, true, 112, 112, false},
    {"not listed, an entry of another id", 1000, "1000", true, true, 10, 112, false},
    {"no second entry and an entry of id 112", 1000, "2000", true, true, 112, std::nullopt},
    {"the person's own entry of id 787", 1000, "250", true, true, 787, 10, true, Own::Entry},
    {"the person's own entry of another id",
     1000,
     "1000",
     true,
     true,
     10,
     10,
     true,
     Own::Entry,
     {{.target = 1, .value = 1}}},
    {"a link to the entry", 1000, "1500", true, true, 10, 10, true, Own::Other, {{.target = 1, .value = 1}}},
    {"the same capped", 25000, "35000", true, true, 10, 10, true, Own::Other, {{.target = 1, .value = 1}}},
    {"no link walk from 30,000",
     30000,
     "30000",
     true,
     true,
     10,
     10,
     true,
     Own::Other,
     {{.target = 1, .value = 1, .state = 1}}},
    {"a link to the entry with value 2",
     1000,
     "1000",
     true,
     true,
     10,
     10,
     true,
     Own::Other,
     {{.target = 1, .value = 2}}},
    {"a link to another entry",
     1000,
     "1000",
     true,
     true,
     10,
     10,
     true,
     Own::Other,
     {{.target = 2, .value = 1}}},
    {"an unresolved link",
     1000,
     "unresolved link (registry lookup not ported)",
     true,
     true,
     10,
     10,
     true,
     Own::Other,
     {{.target = 1, .value = 1, .state = 1}}},
    {"an unknown nation class of the person", 1000, "person vt+0x4d8: untranscribed class", true, true, 10,
     10, true, Own::Unanswered},
};

TEST(ClubNationEntry, AdjustsTheValueByTheClubsNationEntry) {
    using testkit::synthetic::G1Rule;
    for (Build build : BUILDS) {
        for (const NationEntryCase& c : NATION_ENTRY_CASES) {
            SCOPED_TRACE(c.name);
            LevelGame game(build);
            auto& writer = game.writer;
            // The player list's rules look at today's date.
            testkit::synthetic::write_game_today(writer, MODULE, game.rvas, {.day = 100, .year = 2026});
            // The second entry's rules keep out id 900, which the person's own object has when he is not
            // listed.
            std::uint64_t second = 0;
            if (c.second_id) {
                const std::uint64_t kept_out = testkit::synthetic::lay_out_object(writer, 0x10, 0, 900);
                second = testkit::synthetic::lay_out_g1_nation(
                    writer, {.id = *c.second_id,
                             .rules = {testkit::synthetic::lay_out_rule(writer, {.club = kept_out})}});
            }
            // Without an entry the slot at index 1 holds null, and the value must come back
            // unchanged, not be judged by the decoy before it.
            const std::uint64_t entry =
                c.entry ? testkit::synthetic::lay_out_g1_nation_entry(writer, c.entry_id, second) : 0;
            // A decoy at index 0 that would answer otherwise.
            const std::uint64_t decoy = testkit::synthetic::lay_out_g1_nation_entry(writer, 787, 0);
            const std::uint64_t nation =
                c.nation
                    ? testkit::synthetic::lay_out_g1_nation(writer, {.id = 30, .entries = {decoy, entry}})
                    : 0;
            // The byte at +0xb9 is the club's index into the nation's entries, so 1 selects
            // `entry` and skips the decoy at 0.
            const std::uint64_t club =
                testkit::synthetic::lay_out_g1_club(writer, {.id = 5, .byte_b9 = 1, .nation_d8 = nation});

            std::vector<G1LinkLayout> links = c.links;
            const std::uint64_t other = game.object(0x10);
            for (G1LinkLayout& link : links)
                link.target = link.target == 1 ? entry : other;
            // The rule names id 900, so an own object of id 500 passes the second entry's list and
            // one of id 900 is kept out.
            const std::uint64_t own =
                testkit::synthetic::lay_out_object(writer, 0x10, 0, c.listed ? 500 : 900);
            const testkit::synthetic::G1Person person = testkit::synthetic::lay_out_g1_person(
                writer, MODULE, game.rvas,
                {.slot_1c8_object = own, .links = testkit::synthetic::lay_out_g1_links(writer, links)});

            std::vector<std::uint64_t> asked;
            std::optional<ScopedTeamClubNation> answer;
            // Held in an optional so that the unanswered row installs nothing and meets the real
            // lookup, which refuses this person's class. The lambda captures by reference, and all
            // it captures is declared earlier and so outlives it.
            if (c.own != Own::Unanswered)
                answer.emplace([&](const reader::MemorySource&, std::uint64_t sub_object,
                                   std::uint64_t module_base) -> Ported<std::uint64_t> {
                    asked.push_back(sub_object);
                    EXPECT_EQ(module_base, MODULE);
                    return c.own == Own::Entry ? entry : other;
                });
            const EvalContext context{.person = person.person, .club = club, .module_base = MODULE};
            EXPECT_EQ(outcome(club_nation_entry(game.memory, context, club, c.value)), c.expected);
            // The lookup must be asked about the person's sub-object and not the person's own
            // address. A row that settles before asking leaves the list empty, and nothing is
            // compared.
            for (std::uint64_t sub_object : asked)
                EXPECT_EQ(sub_object, person.sub_object);
        }
    }
}

// The person address 0x10 cannot be read, so an answer of 7 and a log with one read show that the
// person is not touched when the club has no nation.
TEST(ClubNationEntry, ReadsOnlyTheNationWhenThereIsNone) {
    LevelGame game(Build::Reference);
    const std::uint64_t club = testkit::synthetic::lay_out_g1_club(game.writer, {.id = 5});
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(club_nation_entry(game.memory, {.person = 0x10, .module_base = MODULE}, club, 7)), "7");
    EXPECT_EQ(game.memory.read_log(), (std::vector<ReadRecord>{{club + 0xd8, 8}}));
}

TEST(TeamClubNation, ThreadAnswersStandInWhileScoped) {
    LevelGame game(Build::Reference);
    EXPECT_EQ(outcome(team_club_nation(game.memory, 0x10, MODULE)), "vtordisp");
    {
        // Adding 1 to the argument proves that the sub-object reaches the answer: 0x10 comes back
        // as 0x11.
        const ScopedTeamClubNation outer(
            [](const reader::MemorySource&, std::uint64_t sub_object,
               std::uint64_t) -> Ported<std::uint64_t> { return sub_object + 1; });
        EXPECT_EQ(outcome(team_club_nation(game.memory, 0x10, MODULE)), "0x11");
        {
            // The inner answer hides the outer one, and its refusal must come through as it is,
            // without falling back to the outer answer. When its scope ends, the outer one must be
            // in force again.
            const ScopedTeamClubNation inner(
                [](const reader::MemorySource&, std::uint64_t, std::uint64_t) -> Ported<std::uint64_t> {
                    return refuse("person vt+0x3c0: untranscribed class");
                });
            EXPECT_EQ(outcome(team_club_nation(game.memory, 0x10, MODULE)),
                      "person vt+0x3c0: untranscribed class");
        }
        EXPECT_EQ(outcome(team_club_nation(game.memory, 0x10, MODULE)), "0x11");
    }
    // With both scopes gone the real lookup runs again and fails on the unreadable address exactly
    // as it did at the start.
    EXPECT_EQ(outcome(team_club_nation(game.memory, 0x10, MODULE)), "vtordisp");
}

} // namespace
} // namespace tessary::interest27::native::club_level_test
