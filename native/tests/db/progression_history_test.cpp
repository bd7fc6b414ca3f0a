#include <gtest/gtest.h>

#include "db/progression/capture.hpp"
#include "db/progression/history.hpp"
#include "db_test_support.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::query_rows;
using testing::Rows;

constexpr std::int64_t DAY_100 = (2026 << 17) | (100 << 8);
constexpr std::int64_t DAY_150 = (2026 << 17) | (150 << 8);

class ProgressionHistory : public ::testing::Test {
protected:
    Connection db = testing::save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()));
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
    EXPECT_EQ(*written, 3u);
    const auto since = std::to_string(DAY_100);
    // 6 left the squad and is on no shortlist: dropped; 3 stays shortlisted.
    EXPECT_EQ(tracked(), (Rows{{"1", "1", "0", since},
                               {"2", "1", "0", since},
                               {"3", "0", "1", "NULL"},
                               {"5", "1", "0", since}}));
    EXPECT_EQ(history(), (Rows{{"1", since, "100", "150", "5000"},
                               {"2", since, "110", "140", "NULL"},
                               {"5", since, "95", "125", "100"}}));
}

TEST_F(ProgressionHistory, RecordsNoHistoryAtTheSameDateAndBaselinesAtTheNext) {
    ProgressionCapture same;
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
    EXPECT_EQ(sync_progression_history(db, next, DAY_150), 3u);
    EXPECT_EQ(query_rows(db, "SELECT uid, date_packed, ca FROM player_history WHERE uid = 2"),
              (Rows{{"2", std::to_string(DAY_150), "115"}}));
    // Having history, nobody gets a second baseline.
    ProgressionCapture later;
    later.prev_game_date = DAY_150;
    EXPECT_EQ(sync_progression_history(db, later, DAY_150 + (10 << 8)), 0u);
}

TEST_F(ProgressionHistory, KeepsTheClubFlagsWhenTheHistoryWriteFails) {
    exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON player_history WHEN NEW.uid = 5 "
             "BEGIN SELECT RAISE(ABORT, 'history refused'); END");
    auto written = sync_progression_history(db, ProgressionCapture{}, DAY_100);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("history refused"), std::string::npos);
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM tracked_player WHERE club = 1"), (Rows{{"3"}}));
    EXPECT_EQ(history(), Rows{});
    EXPECT_TRUE(db.is_autocommit());
}

TEST(HistoryHelpers, BaselineKeepsAnExistingRowAndHasHistorySeesIt) {
    Connection db = testing::save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()));
    exec(db, "INSERT INTO player (uid, idx, age, dob_year, ca) VALUES (1, 1, 20, "
             "2006, 100)");
    EXPECT_FALSE(has_history(db, 1));
    ASSERT_TRUE(insert_history_baseline(db, 1, DAY_100));
    EXPECT_TRUE(has_history(db, 1));
    exec(db, "UPDATE player SET ca = 120");
    ASSERT_TRUE(insert_history_baseline(db, 1, DAY_100));
    ASSERT_TRUE(insert_history_baseline(db, 2, DAY_100)); // no player row: nothing inserted
    EXPECT_EQ(query_rows(db, "SELECT uid, ca FROM player_history"), (Rows{{"1", "100"}}));
}

} // namespace
} // namespace tessary::db
