/*
 * Covers the writers that set flags on player rows: mark_ours by club tree and nation,
 * mark_in_save by the uids of a read, and mark_human for a single player. The mark_ours tests
 * share a fixture with a small club tree and nine players, while the others build what they need.
 * The recurring questions are what gets counted, which rows stay untouched, and what remains after
 * a refusal, a failure or a caller's rollback.
 */
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/migrations.hpp"
#include "db/transaction.hpp"
#include "db/writers/marking.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::LogCapture;
using testing::query_rows;
using testing::query_value;
using testing::Rows;

// The club and nation arguments are pasted into the SQL without quotes, so "7" becomes a number
// and the default "NULL" a real NULL. The uid also serves as idx.
void add_player(Connection& db, std::int64_t uid, std::string_view club = "NULL",
                std::string_view nation = "NULL", std::string_view owning_club = "NULL") {
    exec(db, fmt::format("INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_nation_id, "
                         "contract_owning_club_id) VALUES ({0}, {0}, 25, 2000, {1}, {2}, {3})",
                         uid, club, nation, owning_club));
}

// The players value lands in players_touched, the figure that mark_in_save measures later reads
// against, and only for the source 'native' in these tests.
void add_read(Connection& db, std::int64_t read_at, std::string_view source, std::int64_t players) {
    exec(db, fmt::format("INSERT INTO read_log (read_at, source, players_touched, duration_ms) "
                         "VALUES ({}, '{}', {}, 0)",
                         read_at, source, players));
}

// Gives consecutive uids: first 1 and count 3 make 1, 2, 3.
std::vector<std::int64_t> uids_from(std::int64_t first, std::size_t count) {
    std::vector<std::int64_t> uids(count);
    std::iota(uids.begin(), uids.end(), first);
    return uids;
}

// group_concat yields NULL when no row matches; COALESCE turns that into an empty string, so
// "nobody is ours" can be compared like any other result.
std::string ours(Connection& db) {
    return query_value(db, "SELECT COALESCE(group_concat(uid, ' '), '') FROM "
                           "(SELECT uid FROM player WHERE is_ours = 1 ORDER BY uid)");
}

// The club tree 3 > 7 > 12 > 30 with the unrelated club 40; the manager holds club 7.
class MarkOurs : public ::testing::Test {
protected:
    void SetUp() override {
        exec(db, "INSERT INTO club (id, name, parent_club_id) VALUES (3, 'Parent', NULL), (7, 'Managed', 3), "
                 "(12, 'Reserves', 7), (30, 'Under 18s', 12), (40, 'Elsewhere', NULL)");
        add_player(db, 1, "3");                // the managed club's parent: not ours
        add_player(db, 2, "7");                // the managed club
        add_player(db, 3, "12");               // a child club
        add_player(db, 4, "30");               // a grandchild club
        add_player(db, 5, "40", "NULL", "12"); // on loan at 40, contract owned by 12
        add_player(db, 6);                     // a free agent the managed row places at club 7
        add_player(db, 7);                     // a free agent with nothing to place him
        add_player(db, 8, "40", "55");         // another club, the managed nation
        add_player(db, 9, "7", "55");          // the managed club and the managed nation
        // The managed club counts only for players without a native club. Player 2 has native club
        // 7 and a managed row saying 40: he is ours when 7 is marked and not when 40 is.
        exec(db, "INSERT INTO player_managed (uid, managed_club_id) VALUES (6, 7), (7, 40), (2, 40)");
    }
    // The test framework builds a new fixture object for each test, so every test starts with its
    // own database, ready before SetUp fills it.
    Connection db = testing::fresh_save();
};

TEST_F(MarkOurs, MarksTheClubTreeDownwardLoansOwnedByItAndFreeAgentsPlacedInIt) {
    auto marked = mark_ours(db, 7, std::nullopt);
    ASSERT_TRUE(marked) << marked.error();
    // The six are players 2, 3 and 4 by their clubs, 5 by the owning club, 6 by his managed row
    // and 9 by club 7.
    EXPECT_EQ(*marked, 6);
    EXPECT_EQ(ours(db), "2 3 4 5 6 9");
}

TEST_F(MarkOurs, CountsAPlayerOfBothTheClubAndTheNationTwice) {
    auto marked = mark_ours(db, 7, 55);
    ASSERT_TRUE(marked) << marked.error();
    // The nation adds players 8 and 9, but 9 was already counted for the club. The result is 8
    // while only seven players carry the flag, so it must not be read as a number of distinct
    // players.
    EXPECT_EQ(*marked, 6 + 2);
    EXPECT_EQ(ours(db), "2 3 4 5 6 8 9");
}

TEST_F(MarkOurs, WithNeitherClubNorNationClearsEveryFlag) {
    // Flags are set on everyone first, as otherwise the clearing could not be seen.
    exec(db, "UPDATE player SET is_ours = 1");
    auto marked = mark_ours(db, std::nullopt, std::nullopt);
    ASSERT_TRUE(marked) << marked.error();
    // Clearing nine flags still returns 0: the reset is not part of the count.
    EXPECT_EQ(*marked, 0);
    EXPECT_EQ(ours(db), "");
}

TEST_F(MarkOurs, EndsAtACycleInTheParentLinks) {
    // The links now run 7 > 12 > 30 > 7, and club 3 has lost its child. Starting at 12, the walk
    // reaches 30, then 7, then 12 again, where it has to stop. The same six players as for club 7
    // result.
    exec(db, "UPDATE club SET parent_club_id = 30 WHERE id = 7");
    auto marked = mark_ours(db, 12, std::nullopt);
    ASSERT_TRUE(marked) << marked.error();
    EXPECT_EQ(ours(db), "2 3 4 5 6 9");
}

TEST_F(MarkOurs, FailingMidwayKeepsThePreviousFlags) {
    ASSERT_TRUE(mark_ours(db, 40, std::nullopt));
    const std::string before = ours(db);
    // Player 5 is at club 40 on loan, 7 is placed there by his managed row, and 8 has it as native
    // club. These flags differ from those of club 7, so a half-finished run would be visible.
    ASSERT_EQ(before, "5 7 8");
    // The nation statement, the last of the three, fails after the reset and the club statement ran.
    exec(db, "CREATE TEMP TRIGGER refuse_nation BEFORE UPDATE OF is_ours ON player "
             "WHEN NEW.is_ours = 1 AND NEW.native_club_id = 40 AND NEW.native_nation_id = 55 BEGIN SELECT "
             "RAISE(ABORT, 'no nation'); END");

    // The trigger matches player 8 alone. The reset sets 0 and the club statement does not touch
    // him, so both get through before the nation statement fails.
    auto alone = mark_ours(db, 7, 55);
    ASSERT_FALSE(alone);
    EXPECT_NE(alone.error().find("no nation"), std::string::npos) << alone.error();
    EXPECT_EQ(ours(db), before);
    EXPECT_TRUE(db.is_autocommit());

    // Inside a caller's transaction: only its own work is undone, and the caller's goes on.
    auto transaction = Transaction::begin(db);
    ASSERT_TRUE(transaction);
    // This row stands for the caller's own work, written before the failing call. It must outlive
    // that failure and be there after the commit.
    exec(db, "INSERT INTO club (id, name) VALUES (99, 'Written by the caller')");
    auto nested = mark_ours(db, 7, 55);
    ASSERT_FALSE(nested);
    EXPECT_EQ(ours(db), before);
    EXPECT_FALSE(db.is_autocommit());
    ASSERT_TRUE(transaction->commit());
    EXPECT_EQ(query_value(db, "SELECT name FROM club WHERE id = 99"), "Written by the caller");
}

TEST_F(MarkOurs, InsideACallersTransactionCommitsWithIt) {
    auto transaction = Transaction::begin(db);
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(mark_ours(db, 7, std::nullopt));
    EXPECT_FALSE(db.is_autocommit());
    // The flags disappear with the rollback, which shows that mark_ours did not commit by itself.
    ASSERT_TRUE(transaction->rollback());
    EXPECT_EQ(ours(db), "");
}

TEST(MarkInSave, RefusesAReadBelowNinetyPercentOfTheLargestEarlierRead) {
    Connection db = testing::fresh_save();
    // The largest native read of 100,000 puts the limit at 90,000: 89,999 uids are refused and
    // 90,000 are accepted. If the fast read counted, the limit would be 900,000 and both would be
    // refused.
    add_read(db, 1, "native", 100'000);
    add_read(db, 2, "fast", 1'000'000); // quick refreshes do not count
    // This uid lies outside both lists below, so he is the player who loses his flag once a read
    // is accepted.
    add_player(db, 500'000);
    LogCapture log;

    auto refused = mark_in_save(db, uids_from(1, 89'999));
    // A refusal is a successful result with 0 rows, not an error. Callers can tell it from a read
    // without changes only by the warning.
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_EQ(*refused, 0);
    EXPECT_EQ(query_value(db, "SELECT in_save FROM player WHERE uid = 500000"), "1");
    auto warnings = log.lines_with("in_save: refusing");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].ends_with(
        "[WARN][app_lib::db::writers] in_save: refusing to mark — this read returned 89999 players vs 100000 "
        "previously (< 90%); a truncated scan must not evict the world"))
        << warnings[0];

    auto marked = mark_in_save(db, uids_from(1, 90'000));
    ASSERT_TRUE(marked) << marked.error();
    // Just player 500000 changes; the 90,000 uids of the read have no player rows here and add
    // nothing to the count.
    EXPECT_EQ(*marked, 1);
    EXPECT_EQ(query_value(db, "SELECT in_save FROM player WHERE uid = 500000"), "0");
    EXPECT_TRUE(log.lines_with("in_save: refusing").size() == 1);
}

TEST(MarkInSave, MovesTheFlagBothWaysAndWritesOnlyChangedRows) {
    Connection db = testing::fresh_save();
    for (std::int64_t uid : {1, 2, 3})
        add_player(db, uid);
    exec(db, "UPDATE player SET in_save = 0 WHERE uid = 3");

    const std::vector<std::int64_t> uids{3, 1, 3, 77}; // 3 twice, 77 not stored
    auto marked = mark_in_save(db, uids);
    ASSERT_TRUE(marked) << marked.error();
    EXPECT_EQ(*marked, 2); // 2 leaves, 3 comes back
    EXPECT_EQ(query_rows(db, "SELECT uid, in_save FROM player ORDER BY uid"),
              (Rows{{"1", "1"}, {"2", "0"}, {"3", "1"}}));
    // live_uid holds 1, 3 and 77: the repeated 3 is kept once, and a uid without a player row is
    // kept as well.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM live_uid"), "3");

    // With the flags already right, the same list writes no row.
    auto again = mark_in_save(db, uids);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 0);
}

TEST(MarkInSave, AnEmptyReadWritesNothing) {
    Connection db = testing::fresh_save();
    add_player(db, 1);
    {
        auto marked = mark_in_save(db, {});
        ASSERT_TRUE(marked);
        EXPECT_EQ(*marked, 0);
    }
    add_read(db, 1, "native", 0); // an earlier read of nothing does not guard
    {
        auto marked = mark_in_save(db, {});
        ASSERT_TRUE(marked);
        EXPECT_EQ(*marked, 0);
    }
    // Now there is a read to compare with, so the empty list is refused with a warning, unlike the
    // two calls before it, which returned 0 without a guard.
    add_read(db, 2, "native", 50'000);
    LogCapture log;
    auto marked = mark_in_save(db, {});
    ASSERT_TRUE(marked);
    EXPECT_EQ(log.lines_with("this read returned 0 players vs 50000").size(), 1u);
    // Checked once at the end, this covers all three calls: none of them cleared the flag of
    // player 1, though he was missing from each list.
    EXPECT_EQ(query_value(db, "SELECT in_save FROM player"), "1");
}

TEST(MarkHuman, SetsTheOnePlayerAndLeavesTheOthers) {
    Connection db = testing::fresh_save();
    add_player(db, 1);
    add_player(db, 2);
    exec(db, "UPDATE player SET is_human = 1 WHERE uid = 2");
    auto marked = mark_human(db, 1);
    ASSERT_TRUE(marked);
    EXPECT_EQ(*marked, 1);
    // The flag is not exclusive: marking player 1 does not take it from player 2.
    EXPECT_EQ(query_value(db, "SELECT group_concat(uid) FROM player WHERE is_human = 1"), "1,2");
    // An unknown uid is no error, so a caller has to look at the count to notice that nobody was
    // marked.
    auto missing = mark_human(db, 404);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, 0);
}

} // namespace
} // namespace tessary::db
