/*
 * Checks how players' answers are written to the tables fm27_interest and fm27_recruit and read
 * back for one read of the game. The tests put rows in through the fixture's helpers, under KEY
 * unless another key is given, and look them up by a list of uids. A look-up gives back a row only
 * when read time, game date and club all match, and a uid without such a row is simply absent from
 * the map. Interest answers come back as stored, while recruit answers are also kept apart by kind
 * and have their reasons normalised.
 */
#include "interest27/stored_verdict.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "verdict_fixture.hpp"

namespace tessary::interest27 {
namespace {

using testing::KEY;

// The uids cover a negative one and one above 32 bits, so a look-up that narrowed or dropped the
// sign would miss a row. The reasons cover both null and text, which must stay distinct.
TEST(LoadInterestVerdict, GivesTheAnswersOfTheKeyAsStored) {
    auto db = testing::current_save_db();
    testing::store_interest(db, 1, "interested", std::nullopt);
    testing::store_interest(db, 2, "unknown", "truncated");
    testing::store_interest(db, 3, "notInterested", "gates");
    testing::store_interest(db, -4, "unknown", std::nullopt);
    testing::store_interest(db, 5'000'000'000, "interested", std::nullopt);

    // 99 has no row; it is asked for to show that it is left out of the result and does not turn
    // the look-up into an error.
    const std::vector<std::int64_t> uids = {1, 2, 3, -4, 5'000'000'000, 99};
    auto verdicts = load_interest_verdict(db, KEY, uids);
    ASSERT_TRUE(verdicts) << verdicts.error();
    EXPECT_EQ(*verdicts, (std::unordered_map<std::int64_t, StoredVerdict>{
                             {1, {"interested", std::nullopt}},
                             {2, {"unknown", "truncated"}},
                             {3, {"notInterested", "gates"}},
                             {-4, {"unknown", std::nullopt}},
                             {5'000'000'000, {"interested", std::nullopt}},
                         }));
}

TEST(LoadInterestVerdict, LeavesOutAnswersOfAnotherRead) {
    // Each key differs from KEY in exactly one field, so a look-up that forgot to compare that
    // field would return the row and fail on that key.
    const ReadKey others[] = {{KEY.read_at + 1, KEY.game_date_packed, KEY.club_id},
                              {KEY.read_at, KEY.game_date_packed + 1, KEY.club_id},
                              {KEY.read_at, KEY.game_date_packed, KEY.club_id + 1}};
    for (const auto& other : others) {
        auto db = testing::current_save_db();
        testing::store_interest(db, 1, "interested", std::nullopt, other);
        testing::store_recruit(db, KIND_LOAN, 1, "interested", std::nullopt, other);
        const std::int64_t interest_uids[] = {1};
        const std::uint32_t recruit_uids[] = {1};
        // Finding nothing is a success with an empty map, unlike the database error tested further
        // down.
        EXPECT_EQ(load_interest_verdict(db, KEY, interest_uids)->size(), 0u);
        EXPECT_EQ(load_recruit_verdict(db, KIND_LOAN, KEY, recruit_uids)->size(), 0u);
    }
}

// The reason survives only beside "unknown", and only if it is one of the five known words.
// "interested" with "budget" loses its reason, while "unknown" with "between", with "Budget" in
// the wrong case or with no reason at all becomes "notRead".
TEST(LoadRecruitVerdict, NormalisesEachAnswerToTheRecruitVocabulary) {
    struct Case {
        const char* verdict_class;
        std::optional<std::string_view> reason;
        StoredVerdict expected;
    };
    const Case cases[] = {
        {"interested", "budget", {"interested", std::nullopt}},
        {"notInterested", std::nullopt, {"notInterested", std::nullopt}},
        {"unknown", "budget", {"unknown", "budget"}},
        {"unknown", "protected", {"unknown", "protected"}},
        {"unknown", "cancelled", {"unknown", "cancelled"}},
        {"unknown", "truncated", {"unknown", "truncated"}},
        {"unknown", "notCovered", {"unknown", "notCovered"}},
        {"unknown", "between", {"unknown", "notRead"}},
        {"unknown", "Budget", {"unknown", "notRead"}},
        {"unknown", std::nullopt, {"unknown", "notRead"}},
    };
    auto db = testing::current_save_db();
    std::vector<std::uint32_t> uids;
    std::unordered_map<std::uint32_t, StoredVerdict> expected;
    // Starts at the largest 32-bit value and counts down, so the ten cases use 4294967295 to
    // 4294967286. All of them are above the signed 32-bit range and would come back changed if the
    // uid passed through a signed int.
    std::uint32_t uid = 4'294'967'295u;
    for (const auto& c : cases) {
        testing::store_recruit(db, KIND_LOAN, uid, c.verdict_class, c.reason);
        uids.push_back(uid);
        expected.emplace(uid, c.expected);
        --uid;
    }
    auto verdicts = load_recruit_verdict(db, KIND_LOAN, KEY, uids);
    ASSERT_TRUE(verdicts) << verdicts.error();
    EXPECT_EQ(*verdicts, expected);
}

// Both uids are asked of both kinds, so each look-up has a row of the other kind it must pass
// over.
TEST(LoadRecruitVerdict, ReadsOnlyItsOwnKind) {
    auto db = testing::current_save_db();
    testing::store_recruit(db, KIND_STAFF_YOUTH, 1, "interested", std::nullopt);
    testing::store_recruit(db, KIND_LOAN, 2, "notInterested", std::nullopt);
    const std::uint32_t uids[] = {1, 2};
    auto loans = load_recruit_verdict(db, KIND_LOAN, KEY, uids);
    ASSERT_TRUE(loans) << loans.error();
    EXPECT_EQ(*loans,
              (std::unordered_map<std::uint32_t, StoredVerdict>{{2, {"notInterested", std::nullopt}}}));
    auto youth = load_recruit_verdict(db, KIND_STAFF_YOUTH, KEY, uids);
    ASSERT_TRUE(youth) << youth.error();
    EXPECT_EQ(*youth, (std::unordered_map<std::uint32_t, StoredVerdict>{{1, {"interested", std::nullopt}}}));
}

// With the tables gone, the look-up must hand on SQLite's own message and not an empty map, which
// a caller would take for players without an answer.
TEST(StoredVerdicts, ADatabaseErrorEndsTheLookUp) {
    auto db = testing::current_save_db();
    db::testing::exec(db, "DROP TABLE fm27_interest; DROP TABLE fm27_recruit");
    const std::int64_t interest_uids[] = {1};
    const std::uint32_t recruit_uids[] = {1};
    auto interest = load_interest_verdict(db, KEY, interest_uids);
    ASSERT_FALSE(interest);
    EXPECT_EQ(interest.error(), "no such table: fm27_interest");
    auto recruit = load_recruit_verdict(db, KIND_LOAN, KEY, recruit_uids);
    ASSERT_FALSE(recruit);
    EXPECT_EQ(recruit.error(), "no such table: fm27_recruit");
}

// Player 1 starts with an answer under another read. Storing under KEY must overwrite that row and
// not add a second one, and player 2's row must stay as it was.
TEST(StoreInterestVerdict, ReplacesThePlayersAnswerWithOneOfTheGivenReadAndClearForgetsEveryRead) {
    auto db = testing::current_save_db();
    testing::store_interest(db, 1, "interested", std::nullopt, {1, 2, 3});
    testing::store_interest(db, 2, "notInterested", std::nullopt);
    // "between" is kept as given for an interest answer, although a recruit look-up turns it into
    // "notRead".
    ASSERT_TRUE(store_interest_verdict(db, KEY, 1, "unknown", "between", 77'000));
    const std::int64_t uids[] = {1, 2};
    auto stored = load_interest_verdict(db, KEY, uids);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, (std::unordered_map<std::int64_t, StoredVerdict>{
                           {1, {"unknown", "between"}}, {2, {"notInterested", std::nullopt}}}));
    // Two rows, not three: the table holds one answer for a player whatever the read. The look-up
    // by KEY could not show a leftover row of the old read, so the table is counted directly.
    EXPECT_EQ(db::testing::query_value(db, "SELECT COUNT(*) FROM fm27_interest"), "2");
    EXPECT_EQ(db::testing::query_value(db, "SELECT checked_at FROM fm27_interest WHERE uid = 1"), "77000");

    auto refused = store_interest_verdict(db, KEY, 3, "maybe", std::nullopt, 1);
    EXPECT_FALSE(refused) << "a class the table does not hold";

    // The clearing takes no key, so the count is again over the whole table and must be zero.
    ASSERT_TRUE(clear_interest_verdicts(db));
    EXPECT_EQ(db::testing::query_value(db, "SELECT COUNT(*) FROM fm27_interest"), "0");
}

} // namespace
} // namespace tessary::interest27
