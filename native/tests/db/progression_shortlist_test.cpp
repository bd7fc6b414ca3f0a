/*
 * Checks how the page's shortlisted set is carried into the tracked_player rows. Each sync
 * receives the whole set: listed players are flagged, absent ones lose the flag, and a row left
 * with neither flag is deleted. The save's game date fills in missing since-dates and gives listed
 * players without history a baseline. The work is all or nothing, and clearing runs in chunks. The
 * last tests reach the same sync through the page's command, which also checks that the named save
 * is the open one.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "command_test.hpp"
#include "db/progression/shortlist.hpp"
#include "db_test_support.hpp"
#include "save_fixture.hpp"

// The shortlist half of the tracked players, following the page's whole shortlisted set.
namespace tessary::db::progression_shortlist_test {
namespace {

using testing::exec;
using testing::query_rows;
using testing::Rows;

// Packed as year and day number in one integer, so the later day is the larger number.
constexpr std::int64_t DAY_100 = (2026 << 17) | (100 << 8);
constexpr std::int64_t DAY_150 = (2026 << 17) | (150 << 8);

// Both records use the save id "career", which the command tests later name or deliberately miss.
// A failed assertion here leaves only this helper, not the calling test.
void record(Connection& db, std::optional<std::int64_t> game_date) {
    auto recorded = record_save_meta(db, testing::meta_record("career", 1'000, 10, game_date));
    ASSERT_TRUE(recorded) << recorded.error();
}

Rows tracked(Connection& db) {
    return query_rows(db, "SELECT uid, club, shortlist, since_date_packed FROM tracked_player ORDER BY uid");
}

// Takes the uids as a vector so that tests can write them as a plain braced list, including
// duplicates and an empty one.
VoidResult sync(Connection& db, std::vector<std::int64_t> uids) {
    return sync_shortlist_tracking(db, uids);
}

TEST(ShortlistTracking, FlagsTheListedPlayersAndDatesNewRowsWithTheGameDate) {
    Connection db = testing::fresh_save();
    record(db, DAY_100);
    // 1: squad only; 2: squad and shortlisted since day 50; 3: shortlisted, undated; 4: shortlisted.
    exec(db, "INSERT INTO tracked_player (uid, club, shortlist, since_date_packed) VALUES "
             "(1, 1, 0, 7), (2, 1, 1, 50), (3, 0, 1, NULL), (4, 0, 1, 9)");
    // Player 2 is not listed but stays for his club flag, with his old date; 4 has no flag left
    // and is deleted. The undated row of 3 gets the save's date, and the repeated 5 makes a single
    // row.
    ASSERT_TRUE(sync(db, {1, 3, 5, 5, 6}));
    const auto day = std::to_string(DAY_100);
    EXPECT_EQ(tracked(db), (Rows{{"1", "1", "1", "7"},
                                 {"2", "1", "0", "50"},
                                 {"3", "0", "1", day},
                                 {"5", "0", "1", day},
                                 {"6", "0", "1", day}}));
    // A uid without a player row is tracked all the same, and no history is written here.
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM player_history"), (Rows{{"0"}}));
}

TEST(ShortlistTracking, WithoutAGameDateNewRowsStayUndatedAndOldOnesKeepTheirs) {
    Connection db = testing::fresh_save();
    record(db, std::nullopt);
    exec(db, "INSERT INTO tracked_player (uid, club, shortlist, since_date_packed) VALUES (1, 0, 1, 9)");
    // A missing game date is no error: the flag is set, and the date of a new row waits for a
    // later sync.
    ASSERT_TRUE(sync(db, {1, 2}));
    EXPECT_EQ(tracked(db), (Rows{{"1", "0", "1", "9"}, {"2", "0", "1", "NULL"}}));
    // The next sync with a known date fills the date in.
    exec(db, fmt::format("UPDATE save_meta SET game_date_packed = {}", DAY_150));
    ASSERT_TRUE(sync(db, {1, 2}));
    EXPECT_EQ(tracked(db), (Rows{{"1", "0", "1", "9"}, {"2", "0", "1", std::to_string(DAY_150)}}));
}

TEST(ShortlistTracking, GivesEachListedPlayerWithoutHistoryHisBaselineAtTheGameDate) {
    Connection db = testing::fresh_save();
    // 1 has history already; 2 and 3 have none; 9 has no player row.
    exec(db, "INSERT INTO player (uid, idx, age, dob_year, ca, pa) VALUES (1, 1, 20, 2006, 100, 150), "
             "(2, 2, 21, 2005, 110, 140), (3, 3, 22, 2004, 120, 130);"
             "INSERT INTO player_history (uid, date_packed, ca) VALUES (1, 42, 99)");
    record(db, std::nullopt);
    ASSERT_TRUE(sync(db, {1, 2}));
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM player_history"), (Rows{{"1"}})) << "no date, no baseline";

    record(db, DAY_100);
    // The rows of 1 and 2 were left undated by the first sync and are dated now. Player 9 is
    // tracked but gets no baseline, since there is no player row to copy values from.
    ASSERT_TRUE(sync(db, {1, 2, 3, 3, 9}));
    const auto day = std::to_string(DAY_100);
    // The existing history of 1 is left alone, even though its row is from another date and holds
    // no pa.
    EXPECT_EQ(query_rows(db, "SELECT uid, date_packed, ca, pa FROM player_history ORDER BY uid, date_packed"),
              (Rows{{"1", "42", "99", "NULL"}, {"2", day, "110", "140"}, {"3", day, "120", "130"}}));
    EXPECT_EQ(tracked(db),
              (Rows{{"1", "0", "1", day}, {"2", "0", "1", day}, {"3", "0", "1", day}, {"9", "0", "1", day}}));
}

TEST(ShortlistTracking, AnEmptySetClearsEveryFlagAndKeepsOnlyTheSquad) {
    Connection db = testing::fresh_save();
    // One player for each combination of flags: both, shortlist only, club only. Just the middle
    // one loses his last reason to be tracked.
    exec(db, "INSERT INTO tracked_player (uid, club, shortlist) VALUES (1, 1, 1), (2, 0, 1), (3, 1, 0)");
    ASSERT_TRUE(sync(db, {}));
    EXPECT_EQ(tracked(db), (Rows{{"1", "1", "0", "NULL"}, {"3", "1", "0", "NULL"}}));
}

TEST(ShortlistTracking, ClearsStaleFlagsInChunksOf500) {
    Connection db = testing::fresh_save();
    // Uids 1 to 1201 are all shortlisted, and the odd ones, 601 of them, are in the squad too.
    exec(db, "WITH RECURSIVE n(uid) AS (SELECT 1 UNION ALL SELECT uid + 1 FROM n WHERE uid < 1201) "
             "INSERT INTO tracked_player (uid, club, shortlist) SELECT uid, uid % 2, 1 FROM n");
    std::vector<std::size_t> marks;
    // SQLite calls this hook when a statement starts to run. The function is a plain callback
    // without captures, so the vector of counts reaches it through the context pointer.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
            // This is the statement's text before values are bound, so the number of question
            // marks is the number of parameters, here the uids of one chunk.
            std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            if (sql.find("AND uid IN (") != std::string_view::npos)
                static_cast<std::vector<std::size_t>*>(context)->push_back(
                    static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')));
            return 0;
        },
        &marks);
    ASSERT_TRUE(sync(db, {1201}));
    // The hook is removed before the checks run their own queries, and before the vector it writes
    // to goes out of scope.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    std::sort(marks.begin(), marks.end());
    // Listing only 1201 leaves 1200 stale flags, cleared as 500, 500 and 200. Sorting first keeps
    // the check independent of the order of the chunks.
    EXPECT_EQ(marks, (std::vector<std::size_t>{200, 500, 500}));
    // The 600 even uids had only the shortlist flag and are deleted. A minimum club of 1 shows
    // that the 601 rows left are all squad members.
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*), SUM(shortlist), MIN(club) FROM tracked_player"),
              (Rows{{"601", "1", "1"}}));
}

TEST(ShortlistTracking, AFailureUndoesTheWholeSync) {
    Connection db = testing::fresh_save();
    record(db, DAY_100);
    exec(db, "INSERT INTO tracked_player (uid, club, shortlist) VALUES (1, 0, 1), (2, 1, 1);"
             "CREATE TRIGGER refuse_delete BEFORE DELETE ON tracked_player "
             "BEGIN SELECT RAISE(ABORT, 'delete refused'); END");
    // Player 1 would end with neither flag, so the sync has to delete his row and hits the
    // trigger.
    auto synced = sync(db, {3});
    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error(), "delete refused");
    // Both old flags are back and 3 was not added, so the clearing and the flagging are undone
    // together with the failed delete.
    EXPECT_EQ(tracked(db), (Rows{{"1", "0", "1", "NULL"}, {"2", "1", "1", "NULL"}}));
    EXPECT_TRUE(db.is_autocommit());
}

// Runs the registered command through the test harness, with JSON text in and JSON text out,
// against the connection held in the app's SaveDb state.
class SyncTrackedPlayers : public testkit::CommandTest {
protected:
    SyncTrackedPlayers() : CommandTest({sync_tracked_players_command()}) {}
    std::string call(std::string_view arguments, bool expect_ok = true) {
        return CommandTest::call("db_sync_tracked_players", arguments, expect_ok);
    }
    // Goes one dereference further than the assignments in the tests, down to the connection
    // itself, so a save must be open before this is called.
    Rows tracked_now() { return tracked(***harness.states().get<app::SaveDb>().lock()); }
};

TEST_F(SyncTrackedPlayers, SyncsOnlyTheSaveThePageNames) {
    EXPECT_EQ(call(R"({"uids":[1],"saveId":"career"})"), "null"); // no save open

    Connection db = testing::fresh_save();
    record(db, DAY_100);
    **harness.states().get<app::SaveDb>().lock() = std::move(db);
    // A save id other than the open one is answered with null like a success, and nothing is
    // written, so a late call from the page cannot mark players in the wrong save.
    EXPECT_EQ(call(R"({"uids":[1],"saveId":"career_2"})"), "null");
    EXPECT_EQ(tracked_now(), Rows{});
    EXPECT_EQ(call(R"({"uids":[1],"saveId":"career"})"), "null");
    EXPECT_EQ(tracked_now(), (Rows{{"1", "0", "1", std::to_string(DAY_100)}}));
    // Without a save id there is nothing to compare, and the open save is synced. The new set
    // replaces the old one, so 1 is gone.
    EXPECT_EQ(call(R"({"uids":[2]})"), "null");
    EXPECT_EQ(tracked_now(), (Rows{{"2", "0", "1", std::to_string(DAY_100)}}));

    **harness.states().get<app::SaveDb>().lock() = testing::fresh_save(); // no save_meta row
    // With no save_meta row the open database has no id that could match, so a call naming a save
    // changes nothing.
    EXPECT_EQ(call(R"({"uids":[1],"saveId":"career"})"), "null");
    EXPECT_EQ(tracked_now(), Rows{});
}

TEST_F(SyncTrackedPlayers, RejectsMalformedUidsAndAnswersErrorsAsText) {
    // The arguments are refused before the database is needed, which is why this works with no
    // save open.
    EXPECT_EQ(
        call(R"({"saveId":null})", false),
        R"("invalid args `uids` for command `db_sync_tracked_players`: command db_sync_tracked_players )"
        R"(missing required key uids")");
    EXPECT_EQ(call(R"({"uids":["1"]})", false),
              R"("invalid args `uids` for command `db_sync_tracked_players`: invalid type: string \"1\", )"
              R"(expected i64")");
    Connection db = testing::fresh_save();
    exec(db, "DROP TABLE tracked_player");
    **harness.states().get<app::SaveDb>().lock() = std::move(db);
    // A database error reaches the page as a JSON string holding SQLite's own message.
    EXPECT_EQ(call(R"({"uids":[1]})", false), R"("no such table: tracked_player")");
}

} // namespace
} // namespace tessary::db::progression_shortlist_test
