/*
 * Checks the picture taken of the tracked players before a new read overwrites their rows. The
 * capture joins the newest save_meta row's game date with the tracked uids, their values and their
 * attributes, so that a later step can compare old with new. An absent date is an ordinary result,
 * and so is a tracked player without a row, but a failing query on the tracked players or
 * attributes makes the whole capture fail. Each test starts from a fresh save database and fills
 * it with plain SQL.
 */
#include <gtest/gtest.h>

#include "db/progression/capture.hpp"
#include "db_test_support.hpp"

namespace tessary::db {
namespace {

using testing::exec;

// The date is pasted into the SQL as text, which lets a case pass "NULL" for a read without a
// date. The save id is built from read_at, so reads at different times become separate rows.
void add_read(Connection& db, std::int64_t read_at, const char* game_date) {
    exec(db,
         fmt::format("INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                     "native_count, reader_version, game_date_packed) VALUES ('s{}', 1, 2026, 'v', {}, 5, "
                     "'r', {})",
                     read_at, read_at, game_date));
}

TEST(ProgressionCapture, LatestGameDateIsTheNewestReadsAndNoneOtherwise) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::int64_t, const char*>> reads;
        std::optional<std::int64_t> expected;
    };
    // The newest read is the one with the highest last_read_at, not the last row inserted: 9 wins
    // although 7 is added after it. When the newest read has no date the answer is none, and the
    // older 900 is not used in its place.
    for (const auto& c : std::vector<Case>{
             {"no row", {}, std::nullopt},
             {"newest read wins", {{5, "900"}, {9, "1000"}, {7, "800"}}, 1000},
             {"newest read without a date", {{5, "900"}, {9, "NULL"}}, std::nullopt},
         }) {
        SCOPED_TRACE(c.label);
        Connection db = testing::fresh_save();
        for (auto [at, date] : c.reads)
            add_read(db, at, date);
        EXPECT_EQ(latest_game_date_packed(db), c.expected);
    }
    // A failing query gives the same answer as a missing date, so a caller of this function cannot
    // tell the two apart.
    Connection broken = testing::fresh_save();
    exec(broken, "DROP TABLE save_meta");
    EXPECT_EQ(latest_game_date_packed(broken), std::nullopt);
}

TEST(ProgressionCapture, HoldsOnlyTheTrackedPlayersValuesAndAttributes) {
    Connection db = testing::fresh_save();
    add_read(db, 10, "4242");
    // Player 3 has values and an attribute but no tracked_player row, so nothing of his may turn
    // up in the capture. Player 2's NULL columns must stay absent and not turn into zeros.
    exec(db, "INSERT INTO player (uid, idx, age, dob_year, ca, pa, value_native, reputation_world, "
             "reputation_current) VALUES (1, 1, 20, 2006, 120, 150, 1000, 300, 400), "
             "(2, 2, 20, 2006, NULL, 140, NULL, NULL, 10), (3, 3, 20, 2006, 90, 95, 5, 6, 7)");
    exec(db, "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (1, 'Pace', 12), "
             "(1, 'Ambition', 15), (2, 'Pace', 7), (3, 'Pace', 20)");
    // 4 is tracked without a player row: he counts as tracked and has no values.
    exec(db, "INSERT INTO tracked_player (uid, club, shortlist) VALUES (1, 1, 0), (2, 0, 1), (4, 1, 0)");

    auto capture = snapshot_tracked_players(db);
    ASSERT_TRUE(capture) << capture.error();
    EXPECT_EQ(capture->prev_game_date, 4242);
    EXPECT_EQ(capture->tracked_uids, (std::set<std::int64_t>{1, 2, 4}));
    // Only 1 and 2 are both tracked and present in the player table.
    EXPECT_EQ(capture->values_by_uid.size(), 2u);
    EXPECT_EQ(capture->values_by_uid.at(1), (TrackedValues{120, 150, 1000, 300, 400}));
    EXPECT_EQ(capture->values_by_uid.at(2),
              (TrackedValues{std::nullopt, 140, std::nullopt, std::nullopt, 10}));
    EXPECT_EQ(capture->attrs_by_key.size(), 3u);
    EXPECT_EQ(capture->attrs_by_key.at({1, "Pace"}), 12);
    EXPECT_EQ(capture->attrs_by_key.at({1, "Ambition"}), 15);
    EXPECT_EQ(capture->attrs_by_key.at({2, "Pace"}), 7);
}

// Empty tables are a success with an empty capture, not an error, since a save's first read has
// nothing earlier to compare with.
TEST(ProgressionCapture, FirstReadOfASaveCapturesNothing) {
    Connection db = testing::fresh_save();
    auto capture = snapshot_tracked_players(db);
    ASSERT_TRUE(capture) << capture.error();
    EXPECT_EQ(capture->prev_game_date, std::nullopt);
    EXPECT_TRUE(capture->tracked_uids.empty());
    EXPECT_TRUE(capture->values_by_uid.empty());
    EXPECT_TRUE(capture->attrs_by_key.empty());
}

TEST(ProgressionCapture, FailsWithTheFirstReadsError) {
    // Either table is enough to fail the capture. The attribute query runs even though no player
    // is tracked here, so its missing table is still noticed.
    for (const char* table : {"tracked_player", "player_attribute"}) {
        SCOPED_TRACE(table);
        Connection db = testing::fresh_save();
        exec(db, fmt::format("DROP TABLE {}", table));
        auto capture = snapshot_tracked_players(db);
        ASSERT_FALSE(capture);
        EXPECT_NE(capture.error().find(fmt::format("no such table: {}", table)), std::string::npos)
            << capture.error();
    }
}

} // namespace
} // namespace tessary::db
