/*
 * Checks a rater's mode hint, a club's level stamp, the production table of rater operations and
 * the closure that scores a team. The tests lay out synthetic game objects in the memory of a
 * LevelGame, call the function under test on their addresses and compare the result as text. An
 * answer becomes its number and a refusal its message, so one expected string covers both. Some
 * tests also compare the log of memory reads, address and size; there the log has to be cleared
 * after the set-up reads and just before the call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "club_level_fixture.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/rater_table.hpp"
#include "interest27/native/score_entry.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rater_table_test {
namespace {

using club_level_fixture::ClubSpec;
using club_level_fixture::DATE_MODE;
using club_level_fixture::HIGH_BOUND;
using club_level_fixture::HintSpec;
using club_level_fixture::LaidClub;
using club_level_fixture::LaidRater;
using club_level_fixture::lay_out_rater;
using club_level_fixture::LevelGame;
using club_level_fixture::Teams;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using testkit::synthetic::G1StoredDate;
using testkit::synthetic::StaffAttribute;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

// Both job classes end in the same refusal as a rater without a job, so the cases below share
// STAFF_PATH as their expected text.
constexpr std::uint64_t KIND_2_JOB = 0xc29f40;
constexpr std::uint64_t KIND_3_JOB = 0x38b3f50;
constexpr char STAFF_PATH[] = "0x1829db0: staff vt+0x228/vt+0x3f0 path not transcribed";

// ---- The mode hint ----

struct HintCase {
    // Printed when a case fails; it has no influence on the result.
    const char* name;
    HintSpec rater;
    // Either the hint as a decimal number or the exact refusal message, so rewording a message
    // breaks the case.
    std::string expected;
};

// Attributes that answer 1 on the attribute path, to tell it from the club path.
const std::vector<StaffAttribute> ANSWERING_1 = {{93, 15}, {2, 15}};

// The record cases sit on both sides of two thresholds. With u = 15, one of t and f at 15 gives 1,
// while 14 and 14 give 2; with u = 11, one of them at 11 gives 2, while 10 and 10 give 3. The byte
// 0x80 must be read as -128, since 128 would pass both thresholds. On the attribute path attribute
// 2 plays the part of u, and 93 or 4 that of t or f: 93 = 10, 2 = 11, 4 = 11 gives 2, but 4 = 10
// gives 3.
const HintCase HINT_CASES[] = {
    {"no job", {.job_class = std::nullopt}, STAFF_PATH},
    {"a job of kind 2", {.job_class = KIND_2_JOB}, STAFF_PATH},
    {"a job of kind 3", {.job_class = KIND_3_JOB}, STAFF_PATH},
    {"a job of an unknown class",
     {.job_class = score_fixture::UNKNOWN_RVA},
     "contract vt+0x88: untranscribed class"},
    {"record bytes 15, 14, 14", {.u = 15, .t = 14, .f = 14}, "2"},
    {"record bytes 15, 15", {.u = 15, .t = 15, .f = 0}, "1"},
    {"record bytes 15, 0, 15", {.u = 15, .t = 0, .f = 15}, "1"},
    {"u = 10", {.u = 10, .t = 15, .f = 15}, "3"},
    {"u = 11 and t = 11", {.u = 11, .t = 11, .f = 0}, "2"},
    {"u = 11 and f = 11", {.u = 11, .t = 0, .f = 11}, "2"},
    {"u = 11 and both below 11", {.u = 11, .t = 10, .f = 10}, "3"},
    {"a signed u of 0x80", {.u = -128, .t = 15, .f = 15}, "3"},
    {"nation 133 whose object's +0x34 is 1", {.u = 15, .t = 15, .nation = 133, .object_34 = 1}, "3"},
    {"nation 133 whose object's +0x34 is 2", {.u = 15, .t = 15, .nation = 133, .object_34 = 2}, "1"},
    {"nation 133 without the object", {.u = 15, .t = 15, .nation = 133}, "1"},
    {"another nation whose object's +0x34 is 1", {.u = 15, .t = 15, .nation = 134, .object_34 = 1}, "1"},
    // The attribute path.
    {"no team", {.team = false, .u = 15, .t = 15, .attributes = ANSWERING_1}, "1"},
    {"a non-club team", {.team_2f = 1, .u = 15, .t = 15, .attributes = ANSWERING_1}, "1"},
    {"a team without a club", {.club = false, .u = 15, .t = 15, .attributes = ANSWERING_1}, "1"},
    {"a club without a record", {.record = false, .attributes = ANSWERING_1}, "1"},
    {"no attribute list", {.team = false}, "3"},
    {"an empty attribute list", {.team = false, .attributes = std::vector<StaffAttribute>{}}, "3"},
    {"only attribute 2 = 20", {.team = false, .attributes = std::vector<StaffAttribute>{{2, 20}}}, "3"},
    {"attributes 4 and 2 at 15",
     {.team = false, .attributes = std::vector<StaffAttribute>{{4, 15}, {2, 15}}},
     "1"},
    {"attribute 93 at 15 and 2 at 14",
     {.team = false, .attributes = std::vector<StaffAttribute>{{93, 15}, {2, 14}}},
     "2"},
    {"attribute 93 at 11 and 2 at 10",
     {.team = false, .attributes = std::vector<StaffAttribute>{{93, 11}, {2, 10}}},
     "3"},
    {"attribute 93 at 10, 2 and 4 at 11",
     {.team = false, .attributes = std::vector<StaffAttribute>{{93, 10}, {2, 11}, {4, 11}}},
     "2"},
    {"attribute 93 at 10, 2 at 11 and 4 at 10",
     {.team = false, .attributes = std::vector<StaffAttribute>{{93, 10}, {2, 11}, {4, 10}}},
     "3"},
    {"the first entry of an id counts",
     {.team = false, .attributes = std::vector<StaffAttribute>{{4, 15}, {2, 15}, {2, 5}}},
     "1"},
    {"a negative displacement", {.displacement = -0x18, .u = 15, .t = 15}, "1"},
};

TEST(RaterModeHint, AnswersFromTheRatersClubOrHisAttributes) {
    for (Build build : BUILDS) {
        for (const HintCase& c : HINT_CASES) {
            // A new game for every case keeps objects laid out for one case from being seen by the
            // next.
            LevelGame game(build);
            const LaidRater rater = lay_out_rater(game, c.rater);
            EXPECT_EQ(outcome(rater_mode_hint(game.memory, MODULE, rater.rater)), c.expected) << c.name;
        }
    }
}

TEST(RaterModeHint, RefusesAnAttributeListOfTheWrongShape) {
    struct Case {
        const char* name;
        // Distance in bytes from begin to end. It is signed so that a case can put the end below
        // the begin.
        std::int64_t span;
        std::string expected;
    };
    // An entry takes two bytes, an id and a value, so an odd span cannot be a whole number of
    // entries. The limit is inclusive: 200,000 bytes are accepted and searched, and give 3 because
    // none of the ids looked up is present.
    const Case cases[] = {
        {"an odd span", 3, "attr list bounds"},
        {"an end below the begin", -2, "attr list bounds"},
        {"200,002 bytes", 200'002, "attr list bounds"},
        {"200,000 bytes", 200'000, "3"},
    };
    for (const Case& c : cases) {
        LevelGame game(Build::Reference);
        // The empty list is laid out only to get a vector header at rater.attributes; its bounds
        // are overwritten below.
        const LaidRater rater =
            lay_out_rater(game, {.team = false, .attributes = std::vector<StaffAttribute>{}});
        // 100,000 entries of id 0.
        const std::uint64_t begin = game.writer.allocate(200'000);
        // The cast of -2 wraps to 2^64 - 2, and the unsigned addition wraps back to begin - 2,
        // which is the end below the begin that the case wants.
        testkit::synthetic::write_vector_bounds(game.writer, rater.attributes, begin,
                                                begin + static_cast<std::uint64_t>(c.span));
        EXPECT_EQ(outcome(rater_mode_hint(game.memory, MODULE, rater.rater)), c.expected) << c.name;
    }
}

TEST(RaterModeHint, ReadsTheClubPathInTheGameOrder) {
    for (Build build : BUILDS) {
        LevelGame game(build);
        const LaidRater r = lay_out_rater(game, {.u = 15, .t = 15, .nation = 133, .object_34 = 1});
        // These two addresses are needed for the expected list, but fetching them is logged too,
        // so it has to happen before the log is cleared.
        const std::uint64_t vbtable = *read_u64(game.memory, r.rater, "test");
        const std::uint64_t vtable = *read_u64(game.memory, r.job, "test");
        game.memory.clear_read_log();
        ASSERT_EQ(outcome(rater_mode_hint(game.memory, MODULE, r.rater)), "3");
        // Reads of 8 bytes fetch pointers, the shorter ones fetch values. Of the club's +0x108
        // only the pointer is read and nothing behind it: nation 133 with a byte of 1 at +0x34
        // settles the answer as 3 before the values u and t of 15 are looked at.
        const std::vector<ReadRecord> expected = {
            {r.rater, 8},
            {vbtable + 8, 4},
            {r.rater + 0x10 + 0x80, 8},
            {r.job, 8},
            {vtable + 0x88, 8},
            {r.job + 0x18, 8},
            {r.team + 0x2f, 1},
            {r.team + 0x30, 8},
            {r.club + 0x108, 8},
            {r.club + 0xd8, 8},
            {r.nation + 0xc, 4},
            {r.club + 0x150, 8},
            {r.object_150 + 0x34, 1},
        };
        // The whole log is compared, so an extra, repeated or reordered read fails as well as a
        // missing one.
        EXPECT_EQ(game.memory.read_log(), expected);
    }
}

TEST(RaterModeHint, LooksUpAttributes93Then4Then2) {
    LevelGame game(Build::Reference);
    // The list holds the bytes 2, 20, 93, 5. Attribute 93 is found at begin + 2 with its value 5
    // at begin + 3, 4 is not found after both ids are tried, and 2 matches at once with 20 at
    // begin + 1. The high value of 2 does not help, as 93 is too low and 4 is absent, hence 3.
    const LaidRater r =
        lay_out_rater(game, {.team = false, .attributes = std::vector<StaffAttribute>{{2, 20}, {93, 5}}});
    const std::uint64_t begin = *read_u64(game.memory, r.attributes, "test");
    game.memory.clear_read_log();
    ASSERT_EQ(outcome(rater_mode_hint(game.memory, MODULE, r.rater)), "3");
    const auto log = game.memory.read_log();
    const std::vector<ReadRecord> lookups = {
        {r.rater + 0xa8, 8}, {r.attributes, 8}, {r.attributes + 8, 8},
        {begin, 1},          {begin + 2, 1},    {begin + 3, 1}, // 93
        {begin, 1},          {begin + 2, 1},                    // 4, absent
        {begin, 1},          {begin + 1, 1},                    // 2
    };
    // Only the tail of the log is compared, because the reads that lead to the attribute list come
    // first. Without this check a shorter log would make the iterator below point before the
    // beginning.
    ASSERT_GE(log.size(), lookups.size());
    EXPECT_EQ(std::vector<ReadRecord>(log.end() - static_cast<std::ptrdiff_t>(lookups.size()), log.end()),
              lookups);
}

// ---- The level stamp ----

struct StampCase {
    const char* name;
    ClubSpec club;
    std::uint8_t level; // the SCORE level
    std::string expected;
    // Handed to LevelGame, which places it in the game's date mode global.
    std::uint8_t date_mode = 0;
    // When false, a null address is passed as the person.
    bool person = true;
};

// On the default club the score levels 1, 2, 7 and 10 give 1000, 1500, 625 and 250, so the level
// picks the factor. Day 1 of 1900 means that the stamp was not set, and 0x201 counts as the same
// day because its bit 0x200 is ignored; day 2 is already a real stamp. A positive +0x1c8 stops the
// calculation only if there is a person.
const StampCase STAMP_CASES[] = {
    {"a fresh stamp, level 1", {}, 1, "1000"},
    {"level 2", {}, 2, "1500"},
    {"level 7", {}, 7, "625"},
    {"level 10", {}, 10, "250"},
    {"level 8 at a competition of stage 2", {.stage = 2}, 8, "0x125e8d0 not ported"},
    {"date mode 1", {}, 5, "0x10e45b0 (G 0x581c351)", 1},
    {"a person and a positive +0x1c8", {.block_1b4 = 0.25F, .block_1c8 = 1}, 5, "0xf9ff50 not ported"},
    {"no person and a positive +0x1c8", {.block_1b4 = 0.25F, .block_1c8 = 1}, 1, "1000", 0, false},
    {"no IDN record", {.stamp = std::nullopt}, 5, "CLUB +0x100 null"},
    {"day 1 of 1900", {.stamp = G1StoredDate{.day = 1, .year = 1900}}, 5, "0x10e45b0 (level stamp null)"},
    {"day word 0x201 of 1900",
     {.stamp = G1StoredDate{.day = 0x201, .year = 1900}},
     5,
     "0x10e45b0 (level stamp null)"},
    {"day 2 of 1900", {.stamp = G1StoredDate{.day = 2, .year = 1900}}, 1, "1000"},
    {"day 2 of 1900 and a level of 0",
     {.stamp = G1StoredDate{.day = 2, .year = 1900}, .level = 0},
     1,
     "0x10e45b0 (level <= 0)"},
};

TEST(ClubLevelStamp, IsTheIdnLevelInTheCaseOfTheScoreLevel) {
    for (Build build : BUILDS) {
        for (const StampCase& c : STAMP_CASES) {
            LevelGame game(build, c.date_mode);
            const LaidClub club = game.club(c.club);
            // The object has no content that matters here; a nonzero address is enough to count as
            // a person.
            const std::uint64_t person = c.person ? game.object(0x10) : 0;
            EXPECT_EQ(outcome(club_level_stamp(game.memory, MODULE, club.club, person, c.level)), c.expected)
                << c.name;
        }
    }
}

TEST(ClubLevelStamp, DateMode2RefusesEveryScoreLevel) {
    // STAMP_CASES tries date mode 1 at one level only; this loop goes through all ten for mode 2.
    for (std::uint8_t level = 1; level <= 10; ++level) {
        LevelGame game(Build::Translated, 2);
        const LaidClub club = game.club({});
        // The level is widened to int in the message because a std::uint8_t would be printed as a
        // character.
        EXPECT_EQ(outcome(club_level_stamp(game.memory, MODULE, club.club, game.object(0x10), level)),
                  "0x10e45b0 (G 0x581c351)")
            << int{level};
    }
}

TEST(ClubLevelStamp, NamesAnUnsetStampOtherwiseThanTheIdnLevel) {
    // The same unset stamp goes to both functions. Their refusals must stay distinct, so that the
    // text tells which of the two calculations stopped.
    LevelGame game(Build::Reference);
    const LaidClub club = game.club({.stamp = G1StoredDate{.day = 1, .year = 1900}});
    EXPECT_EQ(outcome(club_level_stamp(game.memory, MODULE, club.club, game.object(0x10), 7)),
              "0x10e45b0 (level stamp null)");
    EXPECT_EQ(outcome(club_idn_level(game.memory, MODULE, club.club)), "0x10e45b0 (stale level stamp)");
}

TEST(ClubLevelStamp, ReadsTheDateModeOnce) {
    for (Build build : BUILDS) {
        LevelGame game(build);
        const LaidClub club = game.club({.block_1b4 = 0.25F, .stamp = G1StoredDate{.day = 2, .year = 1900}});
        // The first element of the vector at club + 0x18 is fetched ahead of the call, so that
        // this read stays out of the log.
        const std::uint64_t item = *read_u64(game.memory, club.club + 0x18, "test");
        game.memory.clear_read_log();
        ASSERT_EQ(outcome(club_level_stamp(game.memory, MODULE, club.club, game.object(0x10), 1)), "1000");
        // The date mode is the first read and does not come back later, unlike the pointer at club
        // + 0x108, which is read again before +0x1b4. Caching that pointer would change the log
        // and fail the test.
        const std::vector<ReadRecord> expected = {
            {game.global(DATE_MODE), 1},  {club.club + 0x108, 8},
            {club.block + 0x1c8, 4},      {club.club + 0x100, 8},
            {club.idn + 0xbe, 2},         {club.idn + 0xbc, 2},
            {club.idn + 0xc4, 4},         {club.club + 0x18, 8},
            {club.club + 0x20, 8},        {item, 8},
            {club.club + 0x108, 8},       {club.block + 0x1b4, 4},
            {game.global(HIGH_BOUND), 4},
        };
        EXPECT_EQ(game.memory.read_log(), expected);
    }
}

// ---- The production table ----

TEST(ProductionRaterOps, SlotsTwoAndFourAreTheScoreCodesOwn) {
    for (Build build : BUILDS) {
        LevelGame game(build);
        const RaterOps& ops = production_rater_ops();
        const LaidRater rater = lay_out_rater(game, {.u = 15, .t = 14, .f = 14});
        // The same record bytes give 2 in HINT_CASES, so the slot has to lead to the same
        // calculation.
        EXPECT_EQ(outcome(ops.rater_mode_hint(game.memory, MODULE, rater.rater)), "2");
        const LaidClub club = game.club({.nation_d8 = 771});
        // The default club gives 625 at score level 7. The 562 here shows that the nation value
        // 771 takes part in the result when the call goes through the slot.
        EXPECT_EQ(outcome(ops.club_level_stamp(game.memory, MODULE, club.club, game.object(0x10), 7)), "562");
    }
}

// ---- The score closure ----

TEST(TeamScoreClosure, AsksTheScoreOfTheContextsPersonForTheTeam) {
    for (Build build : BUILDS) {
        LevelGame game(build);
        const std::uint64_t club = testkit::synthetic::lay_out_g1_club(game.writer, {.id = 5});
        const std::uint64_t team = testkit::synthetic::lay_out_g1_team(game.writer, {.id = 11, .club = club});
        const std::uint64_t person = game.object(0x200);
        // The club and rater are decoys: no object is laid out at either address. The checks below
        // pass only if the closure takes the club from the team and asks for that club's rater
        // instead of using the one in the context.
        const EvalContext context{.person = person,
                                  .club = 0x999000,
                                  .module_base = MODULE,
                                  .rater = 0x777000,
                                  .day = 100,
                                  .year = 2026};

        // A club rater slot that notes what it is asked and stops the score, or answers a rater.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
        // While this is empty the slot refuses, which ends the score at a known point.
        std::optional<std::uint64_t> answer;
        // A copy, so replacing a slot leaves the production table as it is for other tests.
        RaterOps ops = production_rater_ops();
        // Captures by reference, so that answer can be set after the closure has been built and
        // asked can be inspected from outside.
        ops.club_rater = [&](const reader::MemorySource&, std::uint64_t base,
                             std::uint64_t asked_club) -> Ported<std::uint64_t> {
            asked.emplace_back(base, asked_club);
            if (answer) return *answer;
            return refuse("club rater asked");
        };
        const TeamScoreClosure closure(game.memory, context, ops);
        // A null team scores 0 without the rater slot being called.
        EXPECT_EQ(outcome(closure(0)), "0");
        EXPECT_TRUE(asked.empty());

        // No rater is passed, so the club's is asked for.
        EXPECT_EQ(outcome(closure(team)), "club rater asked");
        // Exactly one call is expected, with the module base and the club of the team.
        EXPECT_EQ(asked, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{MODULE, club}}));

        // With a rater the score reads the person's cache entry: the same reads as asking directly.
        answer = 0x4242;
        game.memory.clear_read_log();
        const auto through_closure = closure(team);
        // Takes the log now, because it is cleared again before the direct call to keep the two
        // runs apart.
        const auto closure_reads = game.memory.read_log();
        game.memory.clear_read_log();
        // Day, year and person are those of the context, which the closure has to pass on
        // unchanged.
        const auto direct = score_cache_lookup(game.memory, MODULE, 100, 2026,
                                               {.person = person, .team = team}, SCORE_CACHE_CHECK, ops);
        EXPECT_EQ(outcome(through_closure), outcome(direct));
        EXPECT_EQ(closure_reads, game.memory.read_log());
        // Equal logs alone would also result if both calls stopped early, so this makes sure that
        // the person's cache pointer was really reached.
        EXPECT_NE(std::ranges::find(closure_reads, ReadRecord{person + 0x118, 8}), closure_reads.end());
    }
}

TEST(TeamScoreClosure, GoesThroughTheProductionTable) {
    LevelGame game(Build::Reference);
    const std::uint64_t club = testkit::synthetic::lay_out_g1_club(game.writer, {.id = 5});
    const std::uint64_t team = testkit::synthetic::lay_out_g1_team(game.writer, {.id = 11, .club = club});
    // Club and rater are left out, since the closure finds the club through the team. No table is
    // passed below either, so the refusal can only come from the production club rater slot.
    const EvalContext context{.person = game.object(0x200), .module_base = MODULE, .day = 100, .year = 2026};
    // The staff selection's rater pick reads the club's slot 0xf0 (this club has no table).
    EXPECT_EQ(outcome(team_score_closure(game.memory, context)(team)), "club vt+0xf0");
}

} // namespace
} // namespace tessary::interest27::native::rater_table_test
