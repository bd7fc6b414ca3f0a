/*
 * Tests the save_meta table of a save database: which row the readers pick, what the setters may
 * overwrite and what a new read carries over. Rows are inserted directly or through
 * record_save_meta, then checked through the readers or as raw columns. Recording folds the table
 * into one row that takes the user's fields and the previous stamps from the newest old row. The
 * last test covers scout_meta, which is read from a table of its own.
 */
#include <gtest/gtest.h>

#include "db/save_meta.hpp"
#include "db_test_support.hpp"
#include "save_fixture.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::meta_record;
using testing::query_rows;
using testing::Rows;

// Bypasses record_save_meta, which would fold the table into one row, so that tests can set up
// several. The columns left out, such as data_epoch, stay NULL.
void insert_row(Connection& db, std::string_view save_id, std::int64_t last_read_at) {
    auto inserted =
        db.execute("INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                   "native_count, reader_version) VALUES (?1, 1, 2026, 'v', ?2, 5, 'r')",
                   save_id, last_read_at);
    ASSERT_TRUE(inserted) << inserted.error();
}

TEST(SaveMeta, EmptyTableReadsAsAbsentAndUpdatesChangeNothing) {
    Connection db = testing::fresh_save();
    EXPECT_EQ(latest_save_meta(db), std::nullopt);
    EXPECT_EQ(saved_fm_process(db), std::nullopt);
    EXPECT_EQ(data_epoch(db), 0);
    // The setters only update rows that exist: on an empty table they report success and the count
    // stays 0. The row itself comes from record_save_meta.
    EXPECT_TRUE(set_data_epoch(db, 12));
    EXPECT_TRUE(set_fm_process(db, 1, 2));
    EXPECT_TRUE(set_last_fast_read_at(db, 3));
    EXPECT_TRUE(set_managed_club_binding(db, 4, "user"));
    EXPECT_EQ(testing::query_value(db, "SELECT COUNT(*) FROM save_meta"), "0");
    ASSERT_TRUE(record_save_meta(db, meta_record("A", 100)));
    EXPECT_EQ(latest_save_meta(db), "A");
}

TEST(SaveMeta, ReadersTakeTheNewestReadThenTheLatestRow) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::int64_t>> rows;
        std::string newest;
    };
    // The read time decides first, then the rowid, which follows insertion order here. With b and
    // a both at 100, a wins because it was inserted second; the case with z shows that the smaller
    // name is not what counts.
    for (const auto& c : std::vector<Case>{
             {"newer_read_wins_over_later_row", {{"new", 200}, {"old", 100}}, "new"},
             {"equal_reads_take_greater_rowid", {{"b", 100}, {"a", 100}}, "a"},
             {"save_id_is_no_tie_break", {{"a", 100}, {"z", 100}}, "z"},
         }) {
        SCOPED_TRACE(c.name);
        Connection db = testing::fresh_save();
        for (const auto& [id, at] : c.rows)
            insert_row(db, id, at);
        EXPECT_EQ(latest_save_meta(db), c.newest);
        ASSERT_TRUE(set_fm_process(db, 9, 10)); // unqualified: every row
        EXPECT_EQ(saved_fm_process(db), (FmProcess{9, 10}));
        EXPECT_EQ(testing::query_value(db, "SELECT COUNT(*) FROM save_meta WHERE fm_pid = 9"),
                  std::to_string(c.rows.size()));
    }
}

TEST(SaveMeta, DataEpochIsTheGreatestStamp) {
    Connection db = testing::fresh_save();
    insert_row(db, "a", 1);
    EXPECT_EQ(data_epoch(db), 0); // NULL counts as 0
    exec(db, "UPDATE save_meta SET data_epoch = 11");
    insert_row(db, "b", 2);
    // Row b was read later but has no stamp, so 11 is the greatest value in the table and not that
    // of the newest row.
    EXPECT_EQ(data_epoch(db), 11);
    ASSERT_TRUE(set_data_epoch(db, CURRENT_DATA_EPOCH));
    // The literal pins CURRENT_DATA_EPOCH: raising that constant fails this check until the number
    // here is changed too.
    EXPECT_EQ(data_epoch(db), 12);
}

TEST(SaveMeta, ProcessNeedsBothColumns) {
    Connection db = testing::fresh_save();
    insert_row(db, "a", 1);
    exec(db, "UPDATE save_meta SET fm_pid = 42");
    // A process id without its start time reads as absent, not as a half-filled value.
    EXPECT_EQ(saved_fm_process(db), std::nullopt);
    exec(db, "UPDATE save_meta SET fm_started_at = 133000000000000000");
    EXPECT_EQ(saved_fm_process(db), (FmProcess{42, 133000000000000000}));
}

TEST(SaveMeta, RecordKeepsOneRowRekeyedToTheNewSave) {
    struct Case {
        std::string name;
        std::string record_id;
    };
    for (const auto& c : std::vector<Case>{{"same_id_as_newest", "B"}, {"new_id", "C"}}) {
        SCOPED_TRACE(c.name);
        Connection db = testing::fresh_save();
        // B is inserted first but has the later read time, so it is the newest row by time and not
        // by rowid. Its label, roster and club binding must survive, and its 200 becomes
        // prev_read_at, even when the record brings the new id C. Row A disappears.
        insert_row(db, "B", 200);
        insert_row(db, "A", 100);
        exec(db, "UPDATE save_meta SET user_label = 'mine', manager_roster = '[]', managed_club_id = 5, "
                 "managed_club_source = 'user' WHERE save_id = 'B'");
        ASSERT_TRUE(record_save_meta(db, meta_record(c.record_id, 300, 99)));
        EXPECT_EQ(query_rows(db, "SELECT save_id, last_read_at, native_count, user_label, manager_roster, "
                                 "managed_club_id, managed_club_source, prev_read_at FROM save_meta"),
                  (Rows{{c.record_id, "300", "99", "mine", "[]", "5", "user", "200"}}));
    }
}

// prev_read_at moves only when the read time grows: 100 then 200 leaves 100 there, and a rewrite
// at 200 does not touch it. In that rewrite date 9 replaces 8 while the previous date stays 7. A
// repeated or absent date leaves the previous date NULL.
TEST(SaveMeta, RecordMovesPreviousStampsOnlyForANewerRead) {
    struct Step {
        std::int64_t last_read_at;
        std::optional<std::int64_t> game_date;
        Rows expected; // last_read_at, prev_read_at, game_date_packed, prev_game_date_packed
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    for (const auto& c : std::vector<Case>{
             {"first_insert_has_no_previous", {{100, 7, {{"100", "NULL", "7", "NULL"}}}}},
             {"newer_read_new_date", {{100, 7, {}}, {200, 8, {{"200", "100", "8", "7"}}}}},
             {"rewrite_same_time_keeps_window",
              {{100, 7, {}}, {200, 8, {}}, {200, 9, {{"200", "100", "9", "7"}}}}},
             {"newer_read_same_date", {{100, 7, {}}, {200, 7, {{"200", "100", "7", "NULL"}}}}},
             {"newer_read_without_date_keeps_date",
              {{100, 7, {}}, {200, std::nullopt, {{"200", "100", "7", "NULL"}}}}},
         }) {
        SCOPED_TRACE(c.name);
        Connection db = testing::fresh_save();
        for (const Step& step : c.steps) {
            ASSERT_TRUE(record_save_meta(db, meta_record("S", step.last_read_at, 5, step.game_date)));
            // An empty expectation marks a step that only sets up the state.
            if (!step.expected.empty()) {
                EXPECT_EQ(query_rows(db, "SELECT last_read_at, prev_read_at, game_date_packed, "
                                         "prev_game_date_packed FROM save_meta"),
                          step.expected);
            }
        }
    }
}

TEST(SaveMeta, FailedRecordLeavesTheTableAsItWas) {
    Connection db = testing::fresh_save();
    insert_row(db, "B", 200);
    insert_row(db, "A", 100);
    // The trigger makes the insert fail inside the call. Both old rows must still be there
    // afterwards, so clearing the table and inserting the new row have to succeed or fail
    // together.
    exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON save_meta BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto recorded = record_save_meta(db, meta_record("C", 300));
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error(), "refused");
    EXPECT_EQ(query_rows(db, "SELECT save_id FROM save_meta ORDER BY save_id"), (Rows{{"A"}, {"B"}}));
}

// Once the source is user, a binding write succeeds but changes nothing. A user write without an
// id stores NULL with source user. Text other than exactly "user" is stored as binding, so "User"
// does not pin 5 and the later 6 replaces it.
TEST(SaveMeta, UserSourceWinsOverDetection) {
    struct Write {
        std::optional<std::int64_t> id;
        std::string source;
    };
    struct Case {
        std::string name;
        std::vector<Write> writes;
        Rows expected; // id, source
    };
    for (const auto& c : std::vector<Case>{
             {"binding_on_null", {{5, "binding"}}, {{"5", "binding"}}},
             {"binding_after_binding", {{5, "binding"}, {6, "binding"}}, {{"6", "binding"}}},
             {"binding_after_user_changes_nothing", {{5, "user"}, {6, "binding"}}, {{"5", "user"}}},
             {"user_always_writes", {{5, "user"}, {6, "user"}}, {{"6", "user"}}},
             {"absent_user_clears_and_pins", {{5, "binding"}, {std::nullopt, "user"}}, {{"NULL", "user"}}},
             {"other_case_counts_as_binding", {{5, "User"}, {6, "users"}}, {{"6", "binding"}}},
         }) {
        SCOPED_TRACE(c.name);
        // Club and nation have their own columns but follow the same rules, so each case runs
        // against both.
        for (bool club : {true, false}) {
            Connection db = testing::fresh_save();
            insert_row(db, "a", 1);
            for (const Write& w : c.writes)
                ASSERT_TRUE(club ? set_managed_club_binding(db, w.id, w.source)
                                 : set_managed_nation_binding(db, w.id, w.source));
            EXPECT_EQ(query_rows(db, club ? "SELECT managed_club_id, managed_club_source FROM save_meta"
                                          : "SELECT managed_nation_id, managed_nation_source FROM save_meta"),
                      c.expected);
        }
    }
}

TEST(SaveMeta, ScoutMetaRowIsReadOrItsErrorHandedBack) {
    Connection db = testing::fresh_save();
    auto row = read_scout_meta_row(db);
    ASSERT_TRUE(row) << row.error();
    EXPECT_FALSE(row->populated);
    exec(db, "UPDATE scout_meta SET populated = 2, player_count = 30, populated_at = 'now'");
    row = read_scout_meta_row(db);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->populated);
    EXPECT_EQ(row->player_count, 30);
    EXPECT_EQ(row->populated_at, "now");
    // A fresh save already holds one scout_meta row. Its absence is an error, unlike an empty
    // save_meta, which reads as absent.
    exec(db, "DELETE FROM scout_meta");
    EXPECT_EQ(read_scout_meta_row(db).error(), "Query returned no rows");
}

} // namespace
} // namespace tessary::db
