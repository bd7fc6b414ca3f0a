/*
 * Checks the upkeep that keeps tracked players' history in step with the game date of each read.
 * sync_progression_history first brings the club flags up to date, then writes baselines and
 * change rows, or first removes later history when the date has gone back. It compares the current
 * player rows with a capture that must be taken before the read changes them. The first fixture
 * calls the upkeep with hand-made captures, and the second runs capture, ingest, save_meta row and
 * upkeep in the order a load does. The history part is undone as a whole on failure while the club
 * flags stay.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/progression/capture.hpp"
#include "db/progression/history.hpp"
#include "db/progression/shortlist.hpp"
#include "db_test_support.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::query_rows;
using testing::Rows;

// The year sits above bit 17 and the day number above bit 8, so packed dates compare as plain
// integers in calendar order: day 100 of 2026 is 265551872 + 25600 = 265577472, and day 150 is
// 12800 more.
constexpr std::int64_t DAY_100 = (2026 << 17) | (100 << 8);
constexpr std::int64_t DAY_150 = (2026 << 17) | (150 << 8);

// GoogleTest builds a new fixture for each test, so each one starts with its own database and the
// six players below. The captures passed in carry no old values, which leaves enrolment and
// baselines as the only writes these tests can see.
class ProgressionHistory : public ::testing::Test {
protected:
    Connection db = testing::fresh_save();
    void SetUp() override {
        // 1, 2: the squad; 3: ours but gone from the save; 4: ours but staff only;
        // 5: a player-coach with a staff row (still squad); 6: not ours.
        exec(db, "INSERT INTO player (uid, idx, age, dob_year, ca, pa, "
                 "value_native, reputation_world, "
                 "reputation_current, is_ours, in_save, is_player_coach) VALUES "
                 "(1, 1, 20, 2006, 100, 150, 5000, 300, 200, 1, 1, 0), "
                 "(2, 2, 21, 2005, 110, 140, NULL, 310, 210, 1, 1, 0), "
                 "(3, 3, 22, 2004, 90, 120, 100, 100, 100, 1, 0, 0), "
                 "(4, 4, 40, 1986, 90, 120, 100, 100, 100, 1, 1, 0), "
                 "(5, 5, 35, 1991, 95, 125, 100, 100, 100, 1, 1, 1), "
                 "(6, 6, 25, 2001, 150, 160, 9000, 900, 900, 0, 1, 0);"
                 "INSERT INTO staff (uid, name, in_save) VALUES (4, 'Coach', 1), "
                 "(5, 'Player-coach', 1)");
    }
    // Rows come back as text with NULL spelled out, so the expected values are strings even for
    // numbers.
    Rows tracked() {
        return query_rows(db, "SELECT uid, club, shortlist, since_date_packed FROM "
                              "tracked_player ORDER BY uid");
    }
    Rows history() {
        return query_rows(db, "SELECT uid, date_packed, ca, pa, value_native FROM "
                              "player_history ORDER BY uid, date_packed");
    }
};

TEST_F(ProgressionHistory, DoesNothingAtAllWithoutAGameDate) {
    // Player 6 is not ours, so any upkeep of the club flags would drop this row. Its survival
    // shows that the upkeep stopped before that step.
    exec(db, "INSERT INTO tracked_player (uid, club, shortlist) VALUES (6, 1, 0)");
    EXPECT_EQ(sync_progression_history(db, ProgressionCapture{}, std::nullopt), 0u);
    EXPECT_EQ(tracked(), (Rows{{"6", "1", "0", "NULL"}}));
    EXPECT_EQ(history(), Rows{});
}

TEST_F(ProgressionHistory, EnrolsTheSquadWithOneBaselineEachOnTheFirstRead) {
    exec(db, "INSERT INTO tracked_player (uid, club, shortlist) VALUES (6, 1, "
             "0), (3, 0, 1)");
    auto written = sync_progression_history(db, ProgressionCapture{}, DAY_100);
    ASSERT_TRUE(written) << written.error();
    // The three baselines are for 1, 2 and 5. Player 3 is no longer in the save and 4 is staff
    // only, so neither belongs to the squad.
    EXPECT_EQ(*written, 3u);
    const auto since = std::to_string(DAY_100);
    // 6 left the squad and is on no shortlist: dropped; 3 stays shortlisted.
    EXPECT_EQ(tracked(), (Rows{{"1", "1", "0", since},
                               {"2", "1", "0", since},
                               {"3", "0", "1", "NULL"},
                               {"5", "1", "0", since}}));
    // Player 3 stays tracked through his shortlist flag but gets neither a date nor a baseline in
    // this read.
    EXPECT_EQ(history(), (Rows{{"1", since, "100", "150", "5000"},
                               {"2", since, "110", "140", "NULL"},
                               {"5", since, "95", "125", "100"}}));
}

TEST_F(ProgressionHistory, RecordsNoHistoryAtTheSameDateAndBaselinesAtTheNext) {
    ProgressionCapture same;
    // A previous date equal to the new one marks a re-read of the same moment in the game, which
    // updates the flags and writes no history.
    same.prev_game_date = DAY_100;
    exec(db, "INSERT INTO tracked_player (uid, club, shortlist, "
             "since_date_packed) VALUES (1, 1, 1, 42)");
    EXPECT_EQ(sync_progression_history(db, same, DAY_100), 0u);
    // The club flags are up to date, an earlier since-date stays, and nobody got
    // history yet.
    EXPECT_EQ(query_rows(db, "SELECT uid, since_date_packed FROM tracked_player "
                             "WHERE uid IN (1, 2)"),
              (Rows{{"1", "42"}, {"2", std::to_string(DAY_100)}}));
    EXPECT_EQ(history(), Rows{});

    // Player 2 changes before the next read: his baseline holds the values of
    // that read.
    exec(db, "UPDATE player SET ca = 115 WHERE uid = 2");
    ProgressionCapture next;
    next.prev_game_date = DAY_100;
    // Players 1, 2 and 5 were enrolled at day 100 without history, so the first later date gives
    // all three their baselines.
    EXPECT_EQ(sync_progression_history(db, next, DAY_150), 3u);
    EXPECT_EQ(query_rows(db, "SELECT uid, date_packed, ca FROM player_history WHERE uid = 2"),
              (Rows{{"2", std::to_string(DAY_150), "115"}}));
    // Having history, nobody gets a second baseline.
    ProgressionCapture later;
    later.prev_game_date = DAY_150;
    // Ten days later, day 160, the date has moved on again but everybody has a row, and the empty
    // capture offers nothing to compare.
    EXPECT_EQ(sync_progression_history(db, later, DAY_150 + (10 << 8)), 0u);
}

TEST_F(ProgressionHistory, KeepsTheClubFlagsWhenTheHistoryWriteFails) {
    // The trigger refuses only player 5, so the failure comes from one row of the squad while 1
    // and 2 would be accepted.
    exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON player_history WHEN NEW.uid = 5 "
             "BEGIN SELECT RAISE(ABORT, 'history refused'); END");
    auto written = sync_progression_history(db, ProgressionCapture{}, DAY_100);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("history refused"), std::string::npos);
    // The flags of 1, 2 and 5 survive because they are committed apart from the history, which is
    // rolled back to nothing.
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM tracked_player WHERE club = 1"), (Rows{{"3"}}));
    EXPECT_EQ(history(), Rows{});
    // Being back in autocommit shows that the failed write left no transaction open, which would
    // otherwise swallow the next writes on this connection.
    EXPECT_TRUE(db.is_autocommit());
}

// The upkeep as a load runs it: the capture, then the read's ingest and its save_meta row, then the upkeep.
class UpkeepInLoadOrder : public ::testing::Test {
protected:
    Connection db = testing::fresh_save();
    // Counts the reads. It supplies both the save id and last_read_at, so every read adds a row
    // newer than the ones before, and the next capture finds the latest date.
    std::int64_t read_at = 0;

    void SetUp() override {
        // 1, 2: the squad (2 without a value); 3: of another club, signed later; 7: of another club.
        exec(db, "INSERT INTO player (uid, idx, age, dob_year, ca, pa, value_native, reputation_world, "
                 "reputation_current, is_ours) VALUES "
                 "(1, 1, 20, 2006, 100, 150, 5000, 300, 200, 1), "
                 "(2, 2, 21, 2005, 110, 140, NULL, 310, 210, 1), "
                 "(3, 3, 22, 2004, 90, 120, 700, 100, 100, 0), "
                 "(7, 7, 23, 2003, 130, 135, 9000, 500, 500, 0);"
                 "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (1, 'finishing', 12)");
    }
    // One read: `ingest` stands for what the read writes into the player rows.
    std::uint64_t read(std::optional<std::int64_t> date, std::string_view ingest) {
        // The capture has to come before the ingest and the new save_meta row. Taken later, it
        // would hold the new values and the new date, and no change could be found.
        auto capture = snapshot_tracked_players(db);
        EXPECT_TRUE(capture) << capture.error();
        if (!ingest.empty()) exec(db, ingest);
        ++read_at;
        exec(db,
             fmt::format("INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                         "native_count, reader_version, game_date_packed) VALUES ('s{0}', 1, 2026, 'v', {0}, "
                         "5, 'r', {1})",
                         read_at, date ? std::to_string(*date) : "NULL"));
        auto written = sync_progression_history(db, capture ? *capture : ProgressionCapture{}, date);
        EXPECT_TRUE(written) << written.error();
        // The test already fails on the error above; 999 is a count no test expects, so the
        // caller's comparison fails as well.
        return written ? *written : 999;
    }
    Rows tracked() {
        return query_rows(db,
                          "SELECT uid, club, shortlist, since_date_packed FROM tracked_player ORDER BY uid");
    }
    Rows history() {
        return query_rows(db, "SELECT uid, date_packed, ca, value_native FROM player_history "
                              "ORDER BY uid, date_packed");
    }
    // One row for each attribute that changed, with the old value from the capture and the new one
    // from the player's current attributes.
    Rows attr_changes() {
        return query_rows(db, "SELECT uid, date_packed, attr_key, old_value, new_value FROM attr_history "
                              "ORDER BY uid, date_packed, attr_key");
    }
};

constexpr std::int64_t DAY_120 = (2026 << 17) | (120 << 8);

TEST_F(UpkeepInLoadOrder, FollowsTheStateTableReadByRead) {
    const auto d100 = std::to_string(DAY_100), d120 = std::to_string(DAY_120), d150 = std::to_string(DAY_150);

    // These traces share the test's scope, so a failure in a later read prints the earlier labels
    // too; the latest label names the read that failed.
    SCOPED_TRACE("first read: the squad enrolled with one baseline each, no change rows");
    EXPECT_EQ(read(DAY_100, ""), 2u);
    EXPECT_EQ(tracked(), (Rows{{"1", "1", "0", d100}, {"2", "1", "0", d100}}));
    EXPECT_EQ(history(), (Rows{{"1", d100, "100", "5000"}, {"2", d100, "110", "NULL"}}));
    EXPECT_EQ(attr_changes(), Rows{});

    SCOPED_TRACE("same date: the signing is enrolled without history, the change is not recorded");
    // The ca of 101 is lost to the history for good: the next capture starts from 101, and no row
    // ever shows it.
    EXPECT_EQ(read(DAY_100,
                   "UPDATE player SET is_ours = 1 WHERE uid = 3; UPDATE player SET ca = 101 WHERE uid = 1"),
              0u);
    EXPECT_EQ(tracked(), (Rows{{"1", "1", "0", d100}, {"2", "1", "0", d100}, {"3", "1", "0", d100}}));
    EXPECT_EQ(history(), (Rows{{"1", d100, "100", "5000"}, {"2", d100, "110", "NULL"}}));

    SCOPED_TRACE("later date: a baseline for the signing, change rows for whoever changed");
    // 1: ca and finishing change; 2: a value where there was none, and pace seen for the first time;
    // 3: his ca changes too, so his baseline is replaced by the change row of the same read.
    EXPECT_EQ(read(DAY_150, "UPDATE player SET ca = 105 WHERE uid = 1;"
                            "UPDATE player_attribute SET true_value = 13 WHERE uid = 1;"
                            "UPDATE player SET value_native = 5000 WHERE uid = 2;"
                            "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (2, 'pace', 15);"
                            "UPDATE player SET ca = 95 WHERE uid = 3"),
              5u);
    // The count of 5 is the baseline for 3, a change row each for 1, 2 and 3, and the finishing
    // change of 1. The baseline for 3 is counted although his change row takes its place at the
    // same date.
    EXPECT_EQ(history(), (Rows{{"1", d100, "100", "5000"},
                               {"1", d150, "105", "5000"},
                               {"2", d100, "110", "NULL"},
                               {"2", d150, "110", "5000"},
                               {"3", d150, "95", "700"}}));
    EXPECT_EQ(query_rows(db, "SELECT pa, reputation_world, reputation_current FROM player_history "
                             "WHERE uid = 2 AND date_packed = " +
                                 d150),
              (Rows{{"140", "310", "210"}}))
        << "a change row holds all five current values";
    // The pace of player 2 had no old value in the capture, so its first appearance is not
    // recorded as a change.
    EXPECT_EQ(attr_changes(), (Rows{{"1", d150, "finishing", "12", "13"}}));

    // The user shortlists 7: tracked since the save's date, with his baseline there.
    ASSERT_TRUE(sync_shortlist_tracking(db, std::vector<std::int64_t>{7}));
    EXPECT_EQ(query_rows(db, "SELECT since_date_packed FROM tracked_player WHERE uid = 7"), (Rows{{d150}}));

    SCOPED_TRACE("earlier date: later history gone, since-dates moved back, the emptied re-based");
    // Going back from day 150 to day 120 writes 4 rows: the change of 1 from 105 to 103, his
    // finishing from 13 to 12, and new baselines for 3 and 7, whose only rows were at day 150 and
    // have been deleted.
    EXPECT_EQ(read(DAY_120, "UPDATE player SET ca = 103 WHERE uid = 1;"
                            "UPDATE player_attribute SET true_value = 12 WHERE uid = 1"),
              4u);
    // Only a since-date later than the new date is moved: 7 goes from day 150 to day 120, while
    // the others keep day 100.
    EXPECT_EQ(
        tracked(),
        (Rows{{"1", "1", "0", d100}, {"2", "1", "0", d100}, {"3", "1", "0", d100}, {"7", "0", "1", d120}}));
    // Player 2 loses his day 150 row but still has day 100, so he is not re-based, and his
    // unchanged current values add no row.
    EXPECT_EQ(history(), (Rows{{"1", d100, "100", "5000"},
                               {"1", d120, "103", "5000"},
                               {"2", d100, "110", "NULL"},
                               {"3", d120, "95", "700"},
                               {"7", d120, "130", "9000"}}));
    EXPECT_EQ(attr_changes(), (Rows{{"1", d120, "finishing", "13", "12"}}));

    SCOPED_TRACE("no date: nothing at all, the club flags included");
    // Taken before the read, because without a date even a player leaving the squad must not alter
    // the tracked rows.
    const Rows tracked_before = tracked(), history_before = history();
    EXPECT_EQ(read(std::nullopt, "UPDATE player SET is_ours = 0 WHERE uid = 2; UPDATE player SET ca = 80"),
              0u);
    EXPECT_EQ(tracked(), tracked_before);
    EXPECT_EQ(history(), history_before);
}

TEST_F(UpkeepInLoadOrder, NullStayingNullIsNoChangeAndANumberGoingToNullIs) {
    EXPECT_EQ(read(DAY_100, ""), 2u);
    // Player 3 does change, but he is not tracked, so his new pa adds nothing to the count.
    EXPECT_EQ(read(DAY_120, "UPDATE player SET pa = 141 WHERE uid = 3"), 0u) << "2's NULL value stayed NULL";
    // A value that disappears is a change like any other, and the new row stores the NULL along
    // with the unchanged ca.
    EXPECT_EQ(read(DAY_150, "UPDATE player SET value_native = NULL WHERE uid = 1"), 1u);
    EXPECT_EQ(history(), (Rows{{"1", std::to_string(DAY_100), "100", "5000"},
                               {"1", std::to_string(DAY_150), "100", "NULL"},
                               {"2", std::to_string(DAY_100), "110", "NULL"}}));
}

TEST_F(UpkeepInLoadOrder, LeaversAreComparedNoMoreUnlessAShortlistHoldsThem) {
    // 3 and 7 join the squad; 1 is shortlisted as well.
    exec(db, "UPDATE player SET is_ours = 1 WHERE uid IN (3, 7);"
             "INSERT INTO tracked_player (uid, shortlist) VALUES (1, 1)");
    // Four baselines, one for each squad member. The undated shortlist row of 1 also gets its
    // since-date here, which the check after the next read relies on.
    EXPECT_EQ(read(DAY_100, ""), 4u);
    // 1 is sold but shortlisted, 2 is sold, 3 turns staff only, 7 is gone from the save; all change.
    EXPECT_EQ(read(DAY_150, "UPDATE player SET ca = ca + 1;"
                            "UPDATE player SET is_ours = 0 WHERE uid IN (1, 2);"
                            "INSERT INTO staff (uid, name, in_save) VALUES (3, 'Now a coach', 1);"
                            "UPDATE player SET in_save = 0 WHERE uid = 7"),
              1u);
    // The club flags are settled before the comparison, so 2, 3 and 7 are already untracked when
    // changes are looked for, although the capture still holds their old values.
    EXPECT_EQ(tracked(), (Rows{{"1", "0", "1", std::to_string(DAY_100)}}));
    EXPECT_EQ(query_rows(db, "SELECT uid, COUNT(*) FROM player_history GROUP BY uid ORDER BY uid"),
              (Rows{{"1", "2"}, {"2", "1"}, {"3", "1"}, {"7", "1"}}))
        << "only the shortlisted leaver's change is recorded; every earlier row stays";
}

TEST_F(UpkeepInLoadOrder, AFailingRewindLeavesNoHistoryOfTheReadButKeepsTheClubFlags) {
    EXPECT_EQ(read(DAY_150, ""), 2u);
    // Player 7 has no history, so the upkeep must give him a baseline, and the trigger makes that
    // insert fail after the rewind has begun.
    exec(db, "INSERT INTO tracked_player (uid, shortlist, since_date_packed) VALUES (7, 1, " +
                 std::to_string(DAY_150) +
                 ");"
                 "CREATE TRIGGER refuse BEFORE INSERT ON player_history WHEN NEW.uid = 7 "
                 "BEGIN SELECT RAISE(ABORT, 'history refused'); END");
    const Rows history_before = history();
    auto capture = snapshot_tracked_players(db);
    ASSERT_TRUE(capture) << capture.error();
    // One player joins and one leaves, which lets the checks below tell the club flags, which are
    // kept, from the history, which is undone.
    exec(db, "UPDATE player SET is_ours = 1 WHERE uid = 3; UPDATE player SET is_ours = 0 WHERE uid = 2");
    // The steps are written out instead of calling read(), which expects the upkeep to succeed.
    auto written = sync_progression_history(db, *capture, DAY_100);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "history refused");
    EXPECT_EQ(history(), history_before) << "the rewind's deletions are undone";
    // Player 3 is enrolled at day 100 and 2 is gone, so the flag step held. The since-dates of 1
    // and 7 are still day 150, because moving them back belongs to the part that was undone.
    EXPECT_EQ(tracked(), (Rows{{"1", "1", "0", std::to_string(DAY_150)},
                               {"3", "1", "0", std::to_string(DAY_100)},
                               {"7", "0", "1", std::to_string(DAY_150)}}));
    EXPECT_TRUE(db.is_autocommit());
}

TEST(HistoryHelpers, BaselineKeepsAnExistingRowAndHasHistorySeesIt) {
    Connection db = testing::fresh_save();
    exec(db, "INSERT INTO player (uid, idx, age, dob_year, ca) VALUES (1, 1, 20, "
             "2006, 100)");
    EXPECT_FALSE(has_history(db, 1));
    ASSERT_TRUE(insert_history_baseline(db, 1, DAY_100));
    EXPECT_TRUE(has_history(db, 1));
    exec(db, "UPDATE player SET ca = 120");
    // A second baseline for the same player and date succeeds without touching the row, so it
    // keeps ca 100 and not the updated 120.
    ASSERT_TRUE(insert_history_baseline(db, 1, DAY_100));
    ASSERT_TRUE(insert_history_baseline(db, 2, DAY_100)); // no player row: nothing inserted
    EXPECT_EQ(query_rows(db, "SELECT uid, ca FROM player_history"), (Rows{{"1", "100"}}));
}

} // namespace
} // namespace tessary::db
