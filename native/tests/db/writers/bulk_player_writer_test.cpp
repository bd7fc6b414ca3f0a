/*
 * Drives write_players_bulk with generated players and checks what the save holds afterwards:
 * rows, index definitions, connection settings, timings and progress events. Many tests work by
 * comparison: they note indexes and table totals before a write, run it and query again, sometimes
 * through a second connection to the same file. Row counts sit around the points where the writer
 * changes course: 5000 rows for the bulk path, 4096 for a progress report, half of the read
 * already stored for a reread. Failures are provoked in a row, in the caller's work, in the index
 * rebuild and by ending the process.
 */
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "db/writers/bulk_player_writer.hpp"
#include "loadgame/progress.hpp"
#include "writer_fixture.hpp"

namespace db = tessary::db;
namespace loadgame = tessary::loadgame;
namespace reader = tessary::reader;
namespace testkit = tessary::testkit;
using db::testing::exec;
using db::testing::query_rows;
using db::testing::query_value;
using db::testing::Rows;

namespace {

using Events = std::vector<std::string>;

// The "load-progress" events of a write, each as its payload text.
class ProgressEvents {
public:
    // The handler keeps the address of this object, so the object has to stay in place while the
    // harness can send events.
    ProgressEvents() {
        harness_.events().subscribe([this](const tessary::app::Event& event) {
            if (event.name == loadgame::LOAD_PROGRESS_EVENT) events_.push_back(event.payload);
        });
    }
    // A clock that never moves: only the emitter's rules for completed and new phases let events through.
    loadgame::LoadProgressContext& context() { return context_; }
    const Events& events() const { return events_; }

private:
    // Declared before the context, which is built from its app: members are initialised in the
    // order of their declaration.
    testkit::AppHarness harness_;
    loadgame::LoadProgressContext context_{harness_.app(),
                                           [] { return std::chrono::steady_clock::time_point{}; }};
    Events events_;
};

// Payloads are compared as text, so the key order and the lack of spaces are part of the
// expectation.
std::string progress(const std::string& phase, std::uint64_t done, std::uint64_t total) {
    return "{\"phase\":\"" + phase + "\",\"done\":" + std::to_string(done) +
           ",\"total\":" + std::to_string(total) + "}";
}

// A view and not a copy: rows has to outlive it, and count may not exceed its size.
std::span<const reader::PlayerRow> first(const std::vector<reader::PlayerRow>& rows, std::size_t count) {
    return std::span(rows).first(count);
}

// A failed write is recorded, reads as 0 rows and lets the test go on. Tests that expect a
// failure, follow progress or pass work of their own call write_players_bulk directly.
std::uint64_t write(db::Connection& save, std::span<const reader::PlayerRow> rows,
                    db::BulkWriteStats& stats) {
    auto written = db::write_players_bulk(save, rows, false, stats);
    EXPECT_TRUE(written) << written.error();
    return written.value_or(0);
}

// Every index of the save with its table and stored text.
Rows indexes(db::Connection& save) {
    // Ordered by name because an index that is dropped and recreated may take another place in the
    // schema table. The root page is left out for the same reason: equal results mean equal
    // definitions, not an equal layout.
    return query_rows(save,
                      "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name");
}

// The explicit indexes of the tables, in the order the schema lists them.
std::vector<std::string> explicit_indexes(db::Connection& save, std::vector<std::string> tables) {
    // Indexes that SQLite makes for a UNIQUE or PRIMARY KEY constraint have no stored text and
    // cannot be dropped, so they are filtered out. The order of the result matters, as it is
    // compared with the order of the timings.
    std::vector<std::string> names;
    for (const auto& table : tables)
        for (const auto& row :
             query_rows(save, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS "
                              "NOT NULL AND tbl_name = '" +
                                  table + "'"))
            names.push_back(row[0]);
    return names;
}

std::vector<std::string> timed_names(const db::BulkWriteStats& stats) {
    // The times differ from run to run, so only the names and their order are kept.
    std::vector<std::string> names;
    for (const auto& [name, ms] : stats.index_timings)
        names.push_back(name);
    return names;
}

// What the player tables hold, in a few numbers.
Rows contents(db::Connection& save) {
    // TOTAL gives 0.0 over an empty table, where SUM would give NULL and turn the whole joined
    // text into NULL. The sums also reveal rows changed in place, which a count alone would miss.
    return query_rows(save, "SELECT (SELECT COUNT(*) || '/' || TOTAL(ca) || '/' || TOTAL(age) FROM player), "
                            "(SELECT COUNT(*) || '/' || TOTAL(true_value) FROM player_attribute), "
                            "(SELECT COUNT(*) || '/' || TOTAL(familiarity) FROM player_position), "
                            "(SELECT COUNT(*) FROM player_nationality)");
}

// synchronous, wal_autocheckpoint, cache_size.
Rows settings(db::Connection& save) {
    // In SQLite a synchronous value of 1 is NORMAL, the checkpoint figure counts pages, and a
    // negative cache size is in KiB.
    return {{query_value(save, "PRAGMA synchronous"), query_value(save, "PRAGMA wal_autocheckpoint"),
             query_value(save, "PRAGMA cache_size")}};
}

// As the connection opens.
const Rows DEFAULT_SETTINGS{{"1", "1000", std::to_string(-db::PAGE_CACHE_KIB)}};
// After a bulk write synchronous and the automatic checkpoint read as they did at opening, while
// the cache is expected at 262144 KiB, which is 256 MiB.
const Rows AFTER_BULK_SETTINGS{{"1", "1000", "-262144"}};

} // namespace

TEST(BulkPlayerWriter, TakesThePlainPathBelow5000RowsAndTheBulkPathFrom5000) {
    const auto& rows = db::testing::plausible_rows(5000);
    for (std::size_t count : {std::size_t{4999}, std::size_t{5000}}) {
        SCOPED_TRACE(count);
        // A save on disk, because the size of the log can be measured only for a database that has
        // a file.
        db::testing::SaveFile file;
        auto save = file.open();
        Rows indexes_before = indexes(save);
        // Taken before the write: on the bulk path the indexes have to be timed in this same
        // order.
        auto all_explicit = explicit_indexes(save, {"player", "player_attribute", "player_position"});
        // With an empty list the comparison of the timed names would pass without proving
        // anything.
        ASSERT_FALSE(all_explicit.empty());

        db::BulkWriteStats stats;
        EXPECT_EQ(write(save, first(rows, count), stats), count);
        EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM player"), std::to_string(count));
        EXPECT_EQ(indexes(save), indexes_before);
        EXPECT_FALSE(stats.reread) << "a first read rebuilds all";
        if (count < db::BULK_THRESHOLD) {
            EXPECT_TRUE(stats.index_timings.empty());
            EXPECT_EQ(stats.wal_bytes_before_checkpoint, 0u);
            EXPECT_EQ(settings(save), DEFAULT_SETTINGS) << "the plain path touches no setting";
        } else {
            EXPECT_EQ(timed_names(stats), all_explicit);
            EXPECT_GT(stats.wal_bytes_before_checkpoint, 0u);
            // The connection is still open here, so it is the writer that emptied the log and not
            // the closing of the save.
            EXPECT_EQ(db::wal_file_size(file.path()), 0u) << "the log is truncated";
            EXPECT_EQ(settings(save), AFTER_BULK_SETTINGS);
        }
    }
}

TEST(BulkPlayerWriter, TheBulkPathLeavesPlannerStatisticsForEveryPlayerIndex) {
    const auto& rows = db::testing::plausible_rows(5000);
    auto save = db::testing::fresh_save();
    db::BulkWriteStats stats;
    EXPECT_EQ(write(save, rows, stats), 5000u);
    auto player_indexes = explicit_indexes(save, {"player"});
    // ANALYZE fills sqlite_stat1, the table the query planner takes its estimates from, with a
    // line for each index that has entries.
    Rows analysed = query_rows(save, "SELECT idx FROM sqlite_stat1 WHERE tbl = 'player' ORDER BY idx");
    std::vector<std::string> names;
    for (const auto& row : analysed)
        names.push_back(row[0]);
    // Sorted by name to match the order of the query above.
    std::sort(player_indexes.begin(), player_indexes.end());
    // A partial index over no stored row gets no line.
    std::erase_if(player_indexes, [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) == names.end() &&
               query_value(save,
                           "SELECT sql LIKE '%WHERE%' FROM sqlite_master WHERE name = '" + name + "'") == "1";
    });
    EXPECT_EQ(names, player_indexes);
}

TEST(BulkPlayerWriter, ReportsIngestAndFinalizeAfterThePlainPathsCommit) {
    const auto& rows = db::testing::plausible_rows(10);
    struct Case {
        std::size_t count;
        Events expected;
    };
    // An empty read reports ingest 0 of 0 and nothing more; finalize follows only in the case that
    // has rows.
    for (const auto& c : {
             Case{0, {progress("ingest", 0, 0)}},
             Case{10, {progress("ingest", 10, 10), progress("finalize", 0, 0)}},
         }) {
        SCOPED_TRACE(c.count);
        auto save = db::testing::fresh_save();
        ProgressEvents events;
        db::BulkWriteStats stats;
        auto written = db::write_players_bulk(save, first(rows, c.count), false, stats, events.context());
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(*written, c.count);
        EXPECT_EQ(events.events(), c.expected);
        EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM player"), std::to_string(c.count));
        EXPECT_TRUE(save.is_autocommit()) << "the transaction is over";
    }
}

TEST(BulkPlayerWriter, ReportsEvery4096RowsThenAfterTheRowsAndAfterTheCheckpoint) {
    // 8192 is twice 4096, so the second periodic report already shows the full count. The list is
    // compared whole, including the pair of a complete ingest and a finalize that comes three
    // times. As the clock stands still, no event here depends on how long the write takes.
    const auto& rows = db::testing::plausible_rows(8192);
    auto save = db::testing::fresh_save();
    ProgressEvents events;
    db::BulkWriteStats stats;
    auto written = db::write_players_bulk(save, rows, false, stats, events.context());
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(events.events(), (Events{
                                   progress("ingest", 4096, 8192),
                                   progress("ingest", 8192, 8192),
                                   progress("finalize", 0, 0),
                                   progress("ingest", 8192, 8192),
                                   progress("finalize", 0, 0),
                                   progress("ingest", 8192, 8192),
                                   progress("finalize", 0, 0),
                               }));
}

TEST(BulkPlayerWriter, TreatsASaveHoldingHalfTheReadAsARereadAndKeepsItsAttributeIndexes) {
    const auto& rows = db::testing::plausible_rows(6000);
    struct Case {
        std::size_t stored;
        bool reread;
    };
    // Of the 6000 rows to write, 3000 stored is exactly half and counts as a reread; 2999 falls
    // one short.
    for (const auto& c : {Case{3000, true}, Case{2999, false}}) {
        SCOPED_TRACE(c.stored);
        auto save = db::testing::fresh_save();
        db::BulkWriteStats earlier;
        // Both counts are under 5000, so this write takes the plain path and the policy is decided
        // by the second write alone.
        write(save, first(rows, c.stored), earlier);
        Rows indexes_before = indexes(save);

        db::BulkWriteStats stats;
        EXPECT_EQ(write(save, rows, stats), 6000u);
        EXPECT_EQ(stats.reread, c.reread);
        // Queried after the write, so a match also shows that the indexes were recreated in the
        // order in which they were timed.
        auto dropped = c.reread ? explicit_indexes(save, {"player"})
                                : explicit_indexes(save, {"player", "player_attribute", "player_position"});
        EXPECT_EQ(timed_names(stats), dropped);
        EXPECT_EQ(indexes(save), indexes_before);
        // With position 0 rfind can match only at the start, so a result of 0 means that the
        // report begins with this text.
        EXPECT_EQ(db::bulk_write_report(stats).rfind(
                      c.reread ? "mode=reread(attribute indexes kept) " : "mode=rebuild-all ", 0),
                  0u);

        // Both policies leave the same rows: a fresh save written once is the measure.
        auto once = db::testing::fresh_save();
        db::BulkWriteStats once_stats;
        write(once, rows, once_stats);
        EXPECT_EQ(contents(save), contents(once));
    }
}

TEST(BulkPlayerWriter, AFailingRowLeavesTheStoredRowsAndEveryIndexAsTheyWere) {
    // 3000 stored of 9000 is less than half, so the write drops the attribute and position indexes
    // too, and the rollback has to bring all of them back.
    auto rows = db::testing::plausible_rows(9000);
    db::testing::SaveFile file;
    auto save = file.open();
    db::BulkWriteStats earlier;
    write(save, first(rows, 3000), earlier);
    Rows stored = contents(save);
    Rows indexes_before = indexes(save);

    // A new ca in every row makes a player that was written over show up in TOTAL(ca), even when
    // the row counts are right.
    for (auto& row : rows)
        row.ca = 1;
    // The fault lies beyond the 3000 players already stored, so the rollback has to restore old
    // values as well as remove new rows.
    rows[6999].positions = {{"GK", 20}, {"GK", 19}}; // row 7000 names one slot twice
    db::BulkWriteStats stats;
    auto written = db::write_players_bulk(save, rows, false, stats);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("UNIQUE constraint failed: player_position"), std::string::npos)
        << written.error();
    EXPECT_FALSE(stats.reread);
    EXPECT_TRUE(save.is_autocommit());
    EXPECT_EQ(contents(save), stored);
    EXPECT_EQ(indexes(save), indexes_before);
    EXPECT_EQ(settings(save), AFTER_BULK_SETTINGS) << "synchronous and checkpoints are back";

    // A second connection sees what is committed to the save, not what the first one may still
    // hold in memory.
    auto reopened = file.open();
    EXPECT_EQ(contents(reopened), stored);
    EXPECT_EQ(indexes(reopened), indexes_before);
}

TEST(BulkPlayerWriter, StoresTheCallersWorkWithTheRowsOrNotAtAll) {
    struct Case {
        const char* label;
        std::size_t rows;
        bool failing_row;
        bool failing_work;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"plain path", 100, false, false, true},
        {"bulk path", 5000, false, false, true},
        {"plain path, a failing row", 100, true, false, false},
        {"bulk path, a failing row", 5000, true, false, false},
        {"plain path, the work failing", 100, false, true, false},
        {"bulk path, the work failing", 5000, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto rows = db::testing::plausible_rows(c.rows);
        // The fault sits in the last row, so the rows ahead of it have to be undone with it.
        if (c.failing_row) rows.back().positions = {{"GK", 20}, {"GK", 19}};
        auto save = db::testing::fresh_save();
        bool ran_in_transaction = false;
        auto work = [&]() -> tessary::VoidResult {
            // Autocommit is off only inside an explicit transaction, so this records whether the
            // writer had already begun one.
            ran_in_transaction = !save.is_autocommit();
            // It runs on the writer's own connection, so the update joins the open transaction and
            // shares its fate. 7 equals neither row count, so it can come only from here.
            exec(save, "UPDATE scout_meta SET player_count = 7");
            if (c.failing_work) return tessary::fail("the caller's work failed");
            return {};
        };
        db::BulkWriteStats stats;
        auto written = db::write_players_bulk(save, rows, false, stats, work);
        EXPECT_EQ(written.has_value(), c.stored) << (written ? "" : written.error());
        // The work's own message has to come back unchanged. A failing row brings a message from
        // SQLite instead, which this test does not compare.
        if (c.failing_work && !written) {
            EXPECT_EQ(written.error(), "the caller's work failed");
        }
        // This holds for the failing rows as well: the work had run by the time the write failed,
        // so its update is among the things to undo.
        EXPECT_TRUE(ran_in_transaction);
        EXPECT_TRUE(save.is_autocommit());
        EXPECT_EQ(query_value(save, "SELECT player_count FROM scout_meta"), c.stored ? "7" : "0");
        EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM player"), c.stored ? std::to_string(c.rows) : "0");
    }
}

TEST(BulkPlayerWriter, AFailingRebuildRollsTheWriteBackWithItsDrops) {
    const auto& rows = db::testing::plausible_rows(5000);
    auto save = db::testing::fresh_save();
    // The bulk path drops this index along with the others, so the rows go in without complaint
    // and the repeated ages surface only when it is built again.
    exec(save, "CREATE UNIQUE INDEX idx_unique_age ON player (age)"); // the read brings many players per age
    Rows indexes_before = indexes(save);

    db::BulkWriteStats stats;
    auto written = db::write_players_bulk(save, rows, false, stats);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("UNIQUE constraint failed: player.age"), std::string::npos)
        << written.error();
    EXPECT_TRUE(save.is_autocommit());
    EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM player"), "0");
    EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM player_attribute"), "0");
    EXPECT_EQ(indexes(save), indexes_before);
    EXPECT_EQ(settings(save), AFTER_BULK_SETTINGS) << "synchronous and checkpoints are back";
    // A temp_store of 2 keeps temporary data in memory, and 0 threads means no helper threads.
    // Both have to read like this after a failed rebuild too.
    EXPECT_EQ(query_value(save, "PRAGMA temp_store"), "2");
    EXPECT_EQ(query_value(save, "PRAGMA threads"), "0");
}

TEST(BulkPlayerWriter, ACrashDuringTheWriteLeavesTheStoredRowsAndEveryIndex) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child goes on from this state: same save file
    const auto& rows = db::testing::plausible_rows(9000);
    db::testing::SaveFile file;
    Rows stored;
    Rows indexes_before;
    {
        // The block closes this connection before the child is forked, since an open SQLite
        // connection may not be carried across a fork.
        auto save = file.open();
        db::BulkWriteStats earlier;
        write(save, first(rows, 3000), earlier);
        stored = contents(save);
        indexes_before = indexes(save);
    }

    // The process dies with the indexes dropped and 4096 rows written, its transaction open.
    EXPECT_EXIT(
        {
            auto save = file.open();
            testkit::AppHarness harness;
            harness.events().subscribe([](const tessary::app::Event& event) {
                // _Exit runs no destructors, so nothing rolls back or closes the save, just as in
                // a crash. Code 3 tells this exit from the 0 at the end of the child, which would
                // mean that no progress event arrived.
                if (event.name == loadgame::LOAD_PROGRESS_EVENT) std::_Exit(3);
            });
            loadgame::LoadProgressContext context(harness.app());
            db::BulkWriteStats stats;
            (void)db::write_players_bulk(save, rows, false, stats, context);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "");

    // Opening the save again has to discard the unfinished transaction, the dropped indexes as
    // well as the new rows.
    auto reopened = file.open();
    EXPECT_EQ(contents(reopened), stored);
    EXPECT_EQ(indexes(reopened), indexes_before);
}

TEST(BulkPlayerWriter, RebuildsAStoredDefinitionFromItsFirstStatementOnly) {
    db::testing::SaveFile file;
    Rows indexes_before;
    {
        auto save = file.open();
        // The doubled quote stands for a single one inside the name, so any statement that names
        // this index has to quote it in the same way.
        exec(save, "CREATE INDEX \"we\"\"ird\" ON player (ca)");
        // Noted before the edit, so this is the text the rebuild has to arrive at.
        indexes_before = indexes(save);
        // An edited save: the stored text of an index carries a second statement.
        exec(save, "PRAGMA writable_schema = ON;"
                   "UPDATE sqlite_master SET sql = sql || '; CREATE TABLE injected (x INTEGER)' "
                   "WHERE name = 'idx_player_age';"
                   "PRAGMA writable_schema = OFF;");
    }
    // The earlier connection is closed by now, so this one reads the schema from the edited file.
    auto save = file.open();
    // Makes sure that the edit was stored; without it the checks below would pass on an ordinary
    // save.
    ASSERT_EQ(query_value(save, "SELECT sql FROM sqlite_master WHERE name = 'idx_player_age'"),
              "CREATE INDEX idx_player_age ON player (age); CREATE TABLE injected (x INTEGER)");

    db::BulkWriteStats stats;
    EXPECT_EQ(write(save, db::testing::plausible_rows(5000), stats), 5000u);
    auto names = timed_names(stats);
    EXPECT_NE(std::find(names.begin(), names.end(), "idx_player_age"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "we\"ird"), names.end());
    EXPECT_EQ(indexes(save), indexes_before) << "rebuilt from the first statement, the odd name quoted";
    EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'injected'"), "0");
}

TEST(BulkPlayerWriter, RecreatesAnIndexOnlyFromACreateIndexStatement) {
    struct Case {
        const char* label;
        const char* sql;
        bool created;
    };
    // The first statement decides. Lower case, a line break and a leading comment do not matter,
    // and a trailing statement is ignored, but CREATE INDEX in second place does not count.
    for (const auto& c : {
             Case{"plain", "CREATE INDEX idx_x ON player (ca)", true},
             Case{"unique, lower case, behind a comment",
                  "/* kept */ create\nunique index idx_x ON player (uid, ca)", true},
             Case{"a second statement is never run",
                  "CREATE INDEX idx_x ON player (ca); DROP TABLE player_position", true},
             Case{"a table", "CREATE TABLE idx_x (y INTEGER)", false},
             Case{"a drop", "DROP TABLE player_position", false},
             Case{"an index behind another statement",
                  "DROP TABLE player_position; CREATE INDEX idx_x ON player (ca)", false},
             Case{"nothing", " ", false},
         }) {
        SCOPED_TRACE(c.label);
        auto save = db::testing::fresh_save();
        auto created = db::recreate_index(save, {"idx_x", c.sql});
        EXPECT_EQ(created.has_value(), c.created) << (created ? "" : created.error());
        // A table made by the fourth text would be found under this name as well, so 0 shows that
        // nothing was created when the call is refused.
        EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_x'"),
                  c.created ? "1" : "0");
        // Three of the texts contain a DROP of this table, so it is still here only if none of
        // those statements ran.
        EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'player_position'"),
                  "1");
    }
}

TEST(BulkPlayerWriter, ReportNamesThePolicyTheIndexTimesAndTheLogSize) {
    db::BulkWriteStats stats;
    // The report keeps the order given and does not sort: idx_player_club stays ahead of
    // idx_player_age.
    stats.index_timings = {{"idx_player_club", 41}, {"idx_player_age", 12}};
    // One byte short of 97 x 1,048,576, so the 96MB below shows that the size is rounded down.
    stats.wal_bytes_before_checkpoint = 96 * 1'048'576 + 1'048'575;
    EXPECT_EQ(db::bulk_write_report(stats),
              "mode=rebuild-all idx_player_club=41ms idx_player_age=12ms wal_before_checkpoint=96MB");
    // The mode text follows this flag, and a log size of 0 is still printed.
    stats.reread = true;
    stats.index_timings = {{"idx_player_club", 3}};
    stats.wal_bytes_before_checkpoint = 0;
    EXPECT_EQ(db::bulk_write_report(stats),
              "mode=reread(attribute indexes kept) idx_player_club=3ms wal_before_checkpoint=0MB");
}

TEST(BulkPlayerWriter, ATemporaryDatabaseReportsNoLog) {
    auto save = db::testing::fresh_save();
    db::BulkWriteStats stats;
    write(save, db::testing::plausible_rows(5000), stats);
    // Zero is no sign of the plain path here: the index timings checked next show that the indexes
    // were rebuilt.
    EXPECT_EQ(stats.wal_bytes_before_checkpoint, 0u);
    EXPECT_FALSE(stats.index_timings.empty());
}
