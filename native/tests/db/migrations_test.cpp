/*
 * Checks the migration runner, the two migration lists and the data changes made by single save
 * migrations. Most tests build a database at a chosen version, insert rows valid there, migrate
 * further and compare query results as text. run_migrations works on a connection the test keeps,
 * while migrate_save_db takes the connection over and hands it back only on success, with old
 * statistics repaired. A file that already has a schema is copied to a backups folder before a
 * change; new files and in-memory databases are not.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/backup.hpp"
#include "db/migrations.hpp"
#include "db/save_schema.hpp"
#include "db_test_support.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::folder_names;
using testing::LogCapture;
using testing::migrate_save_to;
using testing::open_memory;
using testing::query_rows;
using testing::query_value;
using testing::Rows;
using testing::save_db_at;
using testing::TempDir;

// One input and the statements expected from it, in order and without their closing semicolons;
// why labels the case when it fails.
struct SplitCase {
    std::string_view sql;
    std::vector<std::string> statements;
    std::string_view why;
};

TEST(SplitMigrationSql, SplitsAtSemicolonsOutsideStringsAndComments) {
    // In the last case the comment's text goes but the line feeds before and after it stay, which
    // leaves two in a row. The double-quote case is a rule for migration authors: a semicolon
    // inside a double-quoted name splits the statement, so only single quotes protect one.
    const SplitCase cases[] = {
        {"CREATE TABLE a (x); CREATE TABLE b (y);",
         {"CREATE TABLE a (x)", "CREATE TABLE b (y)"},
         "plain statements"},
        {"UPDATE n SET f = 1 WHERE name IN ('A;B', 'C')",
         {"UPDATE n SET f = 1 WHERE name IN ('A;B', 'C')"},
         "a semicolon inside a quoted text"},
        {"SELECT 'it''s; fine'; SELECT 2",
         {"SELECT 'it''s; fine'", "SELECT 2"},
         "an escaped quote inside a text"},
        {"SELECT 1 -- one; two\n;SELECT 2", {"SELECT 1", "SELECT 2"}, "a semicolon after two hyphens"},
        {"-- only a comment\n;;  \n;", {}, "empty statements are dropped"},
        {"SELECT 1 - 1", {"SELECT 1 - 1"}, "a single hyphen stays"},
        {"SELECT '--not a comment'", {"SELECT '--not a comment'"}, "hyphens inside a text"},
        {"SELECT 1\n-- trailing comment without line feed", {"SELECT 1"}, "a comment at the very end"},
        {"SELECT \"a;b\"", {"SELECT \"a", "b\""}, "double quotes mean nothing"},
        {"\u00a0\tSELECT 1\u3000\n", {"SELECT 1"}, "Unicode white space is trimmed"},
        {"SELECT 1\n-- note\nFROM t", {"SELECT 1\n\nFROM t"}, "a comment's line feed stays"},
    };
    for (const auto& c : cases) {
        // Adds the label to a failure message, since all cases share one assertion.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(split_migration_sql(c.sql), c.statements);
    }
}

TEST(MigrationLists, AreNumberedFromOneWithoutGaps) {
    // The expected counts are written out, so adding a migration means raising them here, along
    // with the 79 that other tests in this file use as the newest version.
    for (auto [list, count] : {std::pair{GLOBAL_MIGRATIONS, 2u}, std::pair{SAVE_MIGRATIONS, 79u}}) {
        ASSERT_EQ(list.size(), count);
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].version, i + 1);
    }
}

TEST(RunMigrations, NewFileGetsEverySaveMigrationWithoutACopy) {
    TempDir dir;
    auto db = open_rw_connection(dir.path() / "123.sqlite");
    ASSERT_TRUE(db);
    // The connection is moved in, so from here on only migrated may be used.
    auto migrated = migrate_save_db(std::move(*db));
    ASSERT_TRUE(migrated) << migrated.error();
    EXPECT_EQ(query_rows(*migrated, "SELECT component, version FROM schema_version"), (Rows{{"save", "79"}}));
    EXPECT_EQ(query_value(*migrated, "SELECT COUNT(*) FROM scout_meta"), "1");
    // A fresh save has exactly one read mark, and its begun_at is empty.
    EXPECT_EQ(query_value(*migrated, "SELECT COUNT(*) FROM read_mark WHERE begun_at IS NULL"), "1");
    // There was no earlier schema to protect, so not even the backup folder is made.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups"));
}

TEST(RunMigrations, GlobalDatabaseGetsItsTwoVersions) {
    TempDir dir;
    auto path = dir.path() / "global.sqlite";
    {
        auto db = open_rw_connection(path);
        ASSERT_TRUE(db);
        // first(1) cuts the list down to version 1, which leaves a file that the full list has to
        // upgrade. The inner block ends this connection before the file is opened again.
        auto at_one = run_migrations(*db, GLOBAL_COMPONENT, GLOBAL_MIGRATIONS.first(1));
        ASSERT_TRUE(at_one);
        EXPECT_EQ(*at_one, 1u);
    }
    auto db = open_rw_connection(path);
    ASSERT_TRUE(db);
    auto migrated = run_migrations(*db, GLOBAL_COMPONENT, GLOBAL_MIGRATIONS);
    ASSERT_TRUE(migrated) << migrated.error();
    EXPECT_EQ(*migrated, 2u);

    // Each text reads name, type, not-null flag, default and position in the primary key. For
    // example, "source_stem TEXT 1 NULL 2" is a required text column without default that comes
    // second in its key, and a final 0 means the column is outside the key.
    const Rows expected = {
        {"adoption_declined", "target_stem TEXT 1 NULL 1"},
        {"adoption_declined", "source_stem TEXT 1 NULL 2"},
        {"adoption_declined", "declined_at INTEGER 1 NULL 0"},
        {"feedback_queue", "client_request_id TEXT 0 NULL 1"},
        {"feedback_queue", "body_json TEXT 1 NULL 0"},
        {"feedback_queue", "next_attempt_at INTEGER 1 NULL 0"},
        {"feedback_queue", "attempt_count INTEGER 1 0 0"},
        {"feedback_queue", "created_at INTEGER 1 NULL 0"},
        {"player_role_note", "uid INTEGER 1 NULL 1"},
        {"player_role_note", "role_id TEXT 1 NULL 2"},
        {"player_role_note", "rating INTEGER 0 NULL 0"},
        {"player_role_note", "note TEXT 0 NULL 0"},
        {"player_role_note", "updated_at INTEGER 1 NULL 0"},
        {"schema_version", "component TEXT 0 NULL 1"},
        {"schema_version", "version INTEGER 1 NULL 0"},
        {"setting", "key TEXT 0 NULL 1"},
        {"setting", "value TEXT 1 NULL 0"},
        {"shortlist", "uid INTEGER 0 NULL 1"},
        {"shortlist", "added_at INTEGER 1 NULL 0"},
        {"shortlist", "note TEXT 0 NULL 0"},
    };
    // notnull is also an SQLite operator, so the column name has to be quoted. ifnull is needed
    // because a missing default would turn the whole joined text into NULL.
    EXPECT_EQ(query_rows(*db, "SELECT m.name, c.name || ' ' || c.type || ' ' || c.\"notnull\" || ' ' || "
                              "ifnull(c.dflt_value, 'NULL') || ' ' || c.pk FROM sqlite_master m, "
                              "pragma_table_info(m.name) c WHERE m.type = 'table' ORDER BY m.name, c.cid"),
              expected);
    // Version 1 -> 2 changed an existing schema, so a copy was taken first.
    auto copies = folder_names(dir.path() / "backups");
    // One copy leaves two files, the database and the manifest beside it. Only the step from 1 to
    // 2 made one, as version 1 was applied to a new file.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(copies[0].starts_with("global.global.schema1-to2.")) << copies[0];
}

TEST(RunMigrations, DatabaseAtOrBeyondTheNewestVersionIsLeftAlone) {
    // 79 is the newest known version, and 80 stands for a file written by a newer program.
    for (unsigned stored : {79u, 80u}) {
        SCOPED_TRACE(stored);
        TempDir dir;
        auto db = open_rw_connection(dir.path() / "save.sqlite");
        ASSERT_TRUE(db);
        migrate_save_to(*db, 79);
        // Only the recorded number changes; the tables remain those of version 79.
        exec(*db, "UPDATE schema_version SET version = " + std::to_string(stored));
        auto migrated = run_migrations(*db, SAVE_COMPONENT, SAVE_MIGRATIONS);
        ASSERT_TRUE(migrated) << migrated.error();
        // The stored version is returned as it is, so 80 is neither lowered to 79 nor reported as
        // an error.
        EXPECT_EQ(*migrated, stored);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups"));
    }
}

TEST(RunMigrations, ColumnThatAlreadyExistsCountsAsAdded) {
    Connection db = save_db_at(71);
    // Adds by hand a column that a migration after 71 adds too. SQLite has no "if not exists" for
    // ADD COLUMN, so the runner must treat the duplicate as already done and carry on.
    exec(db, "ALTER TABLE player_stats ADD COLUMN starts INTEGER");
    migrate_save_to(db, 76);
    // cid counts from 0, so this lists the columns from the 67th on: youth_goals at 66, starts at
    // 67 and sub_apps at 68. starts appears once, and sub_apps shows that the later addition still
    // ran.
    EXPECT_EQ(
        query_value(db,
                    "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('player_stats') "
                    "WHERE cid >= 66 ORDER BY cid)"),
        "youth_goals,starts,sub_apps");
}

TEST(RunMigrations, ListWithAGapStopsAndChangesNothing) {
    Connection db = open_memory();
    // Version 2 is missing. Version 1 would be valid by itself, which lets the test show that the
    // list is checked before anything runs.
    const Migration gapped[] = {{1, "CREATE TABLE a (x)"}, {3, "CREATE TABLE c (x)"}};
    auto migrated = run_migrations(db, "test", gapped);
    ASSERT_FALSE(migrated);
    EXPECT_NE(migrated.error().find("gap"), std::string::npos) << migrated.error();
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'a'"), "0");
    // The version table itself exists, or this query would fail, but it holds no row for the
    // component.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM schema_version"), "0");
}

// A leftover work table makes migration 76 fail the way a real fault would: in its first statement.
void plant_failure_for_76(Connection& db) {
    // Migration 76 creates a table of this name and no longer has it at the end, so one that is
    // already there collides. Plant it only once the database is at version 75.
    exec(db, "CREATE TABLE fm27_recruit_076 (x)");
}

TEST(RunMigrations, InMemoryFailureReturnsSqlitesErrorWithoutACopy) {
    Connection db = save_db_at(75);
    plant_failure_for_76(db);
    auto migrated = run_migrations(db, SAVE_COMPONENT, SAVE_MIGRATIONS);
    ASSERT_FALSE(migrated);
    // There is no backup to point to, so the error is SQLite's plain message without the compat
    // prefix of the file-based tests.
    EXPECT_EQ(migrated.error(), "table fm27_recruit_076 already exists");
    EXPECT_EQ(query_value(db, "SELECT version FROM schema_version"), "75");
}

TEST(RunMigrations, FailureAfterACopyRollsBackAndNamesTheVerifiedCopy) {
    TempDir dir;
    auto path = dir.path() / "123.sqlite";
    auto db = open_rw_connection(path);
    ASSERT_TRUE(db);
    migrate_save_to(*db, 75);
    // Migration 76 drops 'staff' rows, so finding this one after the failure proves that the old
    // table came back whole.
    exec(*db, "INSERT INTO fm27_recruit VALUES ('staff', 7, 'unknown', NULL, 1, 2, 3, 4)");
    plant_failure_for_76(*db);

    LogCapture log;
    // The connection is moved in and not returned on failure, which is why the file is opened
    // again below.
    auto migrated = migrate_save_db(std::move(*db));
    ASSERT_FALSE(migrated);
    const std::string prefix = "compat:db_update:update_failed:";
    // Must be fatal: the path is whatever follows the prefix, and cutting it from any other
    // message would give nonsense.
    ASSERT_TRUE(migrated.error().starts_with(prefix)) << migrated.error();
    std::filesystem::path copy = migrated.error().substr(prefix.size());
    EXPECT_EQ(copy.parent_path(), dir.path() / "backups");
    // The message names the whole intended step, 75 to 79, although the failure came in 76.
    EXPECT_EQ(
        log.lines_with("[ERROR][app_lib::db::migrations] migrate(save): v75 -> v79 failed and was rolled "
                       "back: table fm27_recruit_076 already exists")
            .size(),
        1u);

    // The database is as it was: version 75, the old table with its 'staff' row and CHECK.
    auto reopened = open_rw_connection(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(query_value(*reopened, "SELECT version FROM schema_version"), "75");
    EXPECT_EQ(query_value(*reopened, "SELECT kind FROM fm27_recruit"), "staff");

    // The copy is complete, verified and described by its manifest.
    ASSERT_TRUE(std::filesystem::exists(copy));
    // The manifest has the copy's name with the ending json.
    auto manifest_path = std::filesystem::path(copy).replace_extension("json");
    ASSERT_TRUE(std::filesystem::exists(manifest_path));
    std::ifstream manifest_file(manifest_path);
    auto manifest = nlohmann::json::parse(manifest_file);
    // Hashing the copy again shows that the manifest describes the file as it now lies on disk.
    EXPECT_EQ(manifest["sha256"], sha256_file(copy).value());
    EXPECT_EQ(manifest["from_schema"], 75);
    EXPECT_EQ(manifest["to_schema"], 79);
    // Opened read-only, because looking at the backup must not alter it.
    auto backup = open_ro_connection(copy);
    ASSERT_TRUE(backup);
    EXPECT_EQ(query_value(*backup, "SELECT version FROM schema_version"), "75");
    EXPECT_EQ(query_value(*backup, "SELECT COUNT(*) FROM fm27_recruit"), "1");
}

TEST(RunMigrations, FailedCopyMigratesNothing) {
    TempDir dir;
    auto db = open_rw_connection(dir.path() / "123.sqlite");
    ASSERT_TRUE(db);
    migrate_save_to(*db, 75);
    {
        // A regular file with the folder's name makes creating the folder fail, so the copy cannot
        // be written.
        std::ofstream blocker(dir.path() / "backups"); // a file where the folder should be
    }
    // run_migrations leaves the connection with the test, so the untouched schema can be inspected
    // through it afterwards.
    auto migrated = run_migrations(*db, SAVE_COMPONENT, SAVE_MIGRATIONS);
    ASSERT_FALSE(migrated);
    // Only the start is compared, since the rest of the message depends on the temporary path.
    EXPECT_TRUE(
        migrated.error().starts_with("compat:db_update:backup_failed:could not create the backup folder "))
        << migrated.error();
    EXPECT_EQ(query_value(*db, "SELECT version FROM schema_version"), "75");
    // Looks in the stored CREATE TABLE text for 'staff' directly followed by a closing bracket,
    // the old list of allowed kinds. Doubled quotes inside the SQL text stand for one quote.
    EXPECT_EQ(
        query_value(*db, "SELECT sql LIKE '%''staff'')%' FROM sqlite_master WHERE name = 'fm27_recruit'"),
        "1");
}

// Data migrations, each on a small fixture at the version before it.

TEST(DataMigrations, Migration10InsertsTheSingleScoutMetaRow) {
    Connection db = save_db_at(9);
    migrate_save_to(db, 10);
    // populated_at has no value yet; the query helper shows a null as the text NULL.
    EXPECT_EQ(query_rows(db, "SELECT id, populated, player_count, populated_at FROM scout_meta"),
              (Rows{{"1", "0", "0", "NULL"}}));
}

TEST(DataMigrations, Migration36BackFillsEuStatusByNationName) {
    Connection db = save_db_at(35);
    exec(db, "INSERT INTO nation (id, name) VALUES (1, 'France'), (2, 'Norway'), (3, 'Switzerland'), (4, "
             "'Brazil'), "
             "(5, 'Republic of Ireland'), (6, 'Liechtenstein')");
    migrate_save_to(db, 36);
    // In this fixture a nation has at most one of the three flags, and the default is 1 when one
    // of them is set. Norway has 0, 1, 0 and counts as EU, while Brazil has 0, 0, 0 and does not.
    EXPECT_EQ(query_rows(db, "SELECT name, is_eu_member, is_eea_extra, is_swiss_style, counts_as_eu_default "
                             "FROM nation ORDER BY id"),
              (Rows{{"France", "1", "0", "0", "1"},
                    {"Norway", "0", "1", "0", "1"},
                    {"Switzerland", "0", "0", "1", "1"},
                    {"Brazil", "0", "0", "0", "0"},
                    {"Republic of Ireland", "1", "0", "0", "1"},
                    {"Liechtenstein", "0", "1", "0", "1"}}));
}

// history and expected are written with the letter D for the game date, and with_d puts in the
// numbers before use.
struct PrevDateCase {
    std::string_view why;
    std::string_view history;
    std::string_view expected;
};

TEST(DataMigrations, Migration63TakesTheLatestHistoryDateBeforeTheGameDate) {
    // The shifts bind tighter than the bitwise or, so D is 265551872 + 51200 = 265603072.
    // Subtracting 256, which is 1 << 8, lowers the 200 to 199, and subtracting 512 lowers it to
    // 198.
    constexpr int D = 2026 << 17 | 200 << 8;
    // The result is the largest date strictly below D over both history tables. In the first case
    // the dates are D - 256, D and D - 512: D itself is ruled out and D - 256 wins. The second
    // case swaps the tables, so neither can be favoured.
    const PrevDateCase cases[] = {
        {"player_history holds the latest earlier date",
         "INSERT INTO player_history (uid, date_packed) VALUES (1, D - 256), (1, D);"
         "INSERT INTO attr_history VALUES (1, D - 512, 'pace', 1, 2)",
         "D - 256"},
        {"attr_history holds the latest earlier date",
         "INSERT INTO player_history (uid, date_packed) VALUES (1, D - 512);"
         "INSERT INTO attr_history VALUES (1, D - 256, 'pace', 1, 2)",
         "D - 256"},
        {"only attr_history has an earlier date",
         "INSERT INTO attr_history VALUES (1, D - 512, 'pace', 1, 2)", "D - 512"},
        {"no history below the game date", "INSERT INTO player_history (uid, date_packed) VALUES (1, D)",
         "NULL"},
    };
    // Replaces every capital D, so the SQL passed in may hold no other one: a keyword such as AND
    // or ORDER would be damaged.
    auto with_d = [&](std::string_view sql) {
        std::string text(sql);
        // The search starts from the front each time and ends because the inserted digits contain
        // no D.
        for (std::size_t at; (at = text.find('D')) != std::string::npos;) {
            std::size_t end = at + 1;
            int value = D;
            // The longer forms are tried before the bare letter. Otherwise "D - 256" would become
            // a number followed by " - 256", which SQLite could still work out in an insert but
            // which would not match as expected text.
            if (text.compare(at, 7, "D - 256") == 0)
                value = D - 256, end = at + 7;
            else if (text.compare(at, 7, "D - 512") == 0)
                value = D - 512, end = at + 7;
            text.replace(at, end - at, std::to_string(value));
        }
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Connection db = save_db_at(62);
        // Row 's' has the game date. Row 't' has none, so it must stay NULL in every case,
        // whatever the history holds.
        exec(db, with_d("INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                        "native_count, "
                        "reader_version, game_date_packed) VALUES ('s', 1, 2026, '26', 1, 0, 'r', D);"
                        "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                        "native_count, "
                        "reader_version) VALUES ('t', 1, 2026, '26', 0, 0, 'r')"));
        exec(db, with_d(c.history));
        migrate_save_to(db, 63);
        std::string expected = c.expected == "NULL" ? "NULL" : with_d(c.expected);
        EXPECT_EQ(
            query_rows(
                db, "SELECT save_id, ifnull(prev_game_date_packed, 'NULL') FROM save_meta ORDER BY save_id"),
            (Rows{{"s", expected}, {"t", "NULL"}}));
    }
}

TEST(DataMigrations, Migration69KeepsOnlyTheNewestSaveMetaRow) {
    struct Case {
        std::string_view why;
        std::string_view rows;
        std::string_view kept;
    };
    // The second case is the tie: both rows were read at 100, so insertion order decides and
    // 'second' stays.
    const Case cases[] = {
        {"the row read last stays", "('old', 100), ('new', 200)", "new"},
        {"equal read times keep the later-inserted row", "('first', 100), ('second', 100)", "second"},
        {"a single row stays", "('only', 5)", "only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Connection db = save_db_at(68);
        // The temporary table lets a case list just id and read time, while the remaining columns
        // are filled in by the next statement.
        exec(db, "CREATE TEMP TABLE input (save_id, last_read_at); INSERT INTO input VALUES " +
                     std::string(c.rows));
        // ORDER BY rowid keeps the order of the case's text, which the tie between equal read
        // times depends on.
        exec(
            db,
            "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count, "
            "reader_version) SELECT save_id, 1, 2026, '26', last_read_at, 0, 'r' FROM input ORDER BY rowid");
        migrate_save_to(db, 69);
        EXPECT_EQ(query_rows(db, "SELECT save_id FROM save_meta"), (Rows{{std::string(c.kept)}}));
    }
}

TEST(DataMigrations, Migration73DropsOnlyTheAttributeFilterIndex) {
    Connection db = save_db_at(72);
    exec(db, "INSERT INTO player (uid, idx, age, dob_year) VALUES (1, 0, 20, 2006);"
             "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (1, 'pace', 12)");
    migrate_save_to(db, 73);
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_attr_filter'"), "0");
    // Dropping an index must not touch the rows of its table, so the stored value is still 12.
    EXPECT_EQ(query_value(db, "SELECT true_value FROM player_attribute"), "12");
}

TEST(DataMigrations, Migration76KeepsLoanVerdictsAndWidensTheKinds) {
    Connection db = save_db_at(75);
    // Two loan verdicts and one staff verdict, each with different numbers so that swapped columns
    // would show in the comparison.
    exec(db, "INSERT INTO fm27_recruit VALUES ('loan', 1, 'interested', NULL, 10, 20, 30, 40);"
             "INSERT INTO fm27_recruit VALUES ('loan', 2, 'unknown', 'no_club', 11, 21, 31, 41);"
             "INSERT INTO fm27_recruit VALUES ('staff', 3, 'notInterested', NULL, 12, 22, 32, 42)");
    migrate_save_to(db, 76);
    // The loan rows keep all eight columns, and the staff row is gone.
    EXPECT_EQ(query_rows(db, "SELECT * FROM fm27_recruit ORDER BY uid"),
              (Rows{{"loan", "1", "interested", "NULL", "10", "20", "30", "40"},
                    {"loan", "2", "unknown", "no_club", "11", "21", "31", "41"}}));
    // The work table must not remain, as it would make a later table of that name collide.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'fm27_recruit_076'"), "0");
    // execute_batch is called directly because this insert is meant to fail: the new check refuses
    // the plain kind 'staff' and, below, accepts 'staff_youth'.
    EXPECT_FALSE(
        db.execute_batch("INSERT INTO fm27_recruit VALUES ('staff', 4, 'unknown', NULL, 1, 1, 1, 1)"));
    EXPECT_TRUE(
        db.execute_batch("INSERT INTO fm27_recruit VALUES ('staff_youth', 4, 'unknown', NULL, 1, 1, 1, 1)"));
}

TEST(DataMigrations, ExistingPlayersAndStaffStayInTheSave) {
    Connection db = save_db_at(65);
    // Neither insert names in_save, so the 1 read below is what rows from before the upgrade get
    // without further work.
    exec(db, "INSERT INTO player (uid, idx, age, dob_year) VALUES (1, 0, 20, 2006); INSERT INTO staff (uid) "
             "VALUES (2)");
    migrate_save_to(db, 76);
    EXPECT_EQ(query_value(db, "SELECT in_save FROM player"), "1");
    EXPECT_EQ(query_value(db, "SELECT in_save FROM staff"), "1");
}

// The statistics repair of saves read before data epoch 12.

struct EpochCase {
    std::string_view why;
    std::string_view epoch; // save_meta.data_epoch, or "none" for no save_meta row
    bool repaired;
};

// A save without an epoch, or without any save_meta row, is treated as old, so a missing stamp
// leads to the repair and does not prevent it.
TEST(MigrateSaveDb, RepairsStatisticsOfSavesAtEpochElevenOrBelow) {
    const EpochCase cases[] = {
        {"epoch 11", "11", true},
        {"no epoch stamped", "NULL", true},
        {"no save_meta row", "none", true},
        {"the current epoch", "12", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Connection db = save_db_at(76);
        if (c.epoch != "none") {
            exec(db, "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                     "native_count, "
                     "reader_version, data_epoch) VALUES ('s', 1, 2026, '26', 1, 0, 'r', " +
                         std::string(c.epoch) + ")");
        }
        // Player 1 played 90 minutes with no distance, so the zeros there mean "not recorded".
        // Player 2 never played, so zeros are true values. Player 3 has a distance of 9.5, so the
        // other zeros are real too.
        exec(db, "INSERT INTO player_stats (uid, minutes, distance_km, fouls_drawn, key_tackles, pen_taken) "
                 "VALUES (1, 90, 0, 0, 3, 0), (2, 0, 0, 0, 0, 0), (3, 90, 9.5, 0, 0, 0)");
        auto migrated = migrate_save_db(std::move(db));
        ASSERT_TRUE(migrated) << migrated.error();
        // Only player 1 changes: distance and fouls become NULL, while the 3 key tackles stay
        // because they are not zero. pen_taken stays 0 because it is not one of the repaired
        // columns. distance_km is a real column and so prints as 0.0.
        Rows expected_repaired = {
            {"1", "NULL", "NULL", "3", "0"}, {"2", "0.0", "0", "0", "0"}, {"3", "9.5", "0", "0", "0"}};
        Rows expected_untouched = {
            {"1", "0.0", "0", "3", "0"}, {"2", "0.0", "0", "0", "0"}, {"3", "9.5", "0", "0", "0"}};
        EXPECT_EQ(
            query_rows(*migrated,
                       "SELECT uid, ifnull(distance_km, 'NULL'), ifnull(fouls_drawn, 'NULL'), key_tackles, "
                       "pen_taken FROM player_stats ORDER BY uid"),
            c.repaired ? expected_repaired : expected_untouched);
    }
}

TEST(MigrateSaveDb, RepairSetsAllThirteenDetailColumnsAndNothingElse) {
    Connection db = save_db_at(76);
    // With 90 minutes and zeros everywhere else, each column the repair covers is due to change,
    // and any further column it touched would show as well.
    exec(db, "INSERT INTO player_stats (uid, minutes, goals, gk_xg_prevented, finishing_delta, distance_km, "
             "errors_to_goals, pressures_att, pressures_comp, fouls_drawn, op_crosses_att, op_crosses_comp, "
             "op_key_passes, shots_outside, goals_outside, fk_shots, key_tackles, pen_taken, pen_scored) "
             "VALUES (1, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    // Called directly, without a migration, to get at the number of changed rows.
    auto changed = upgrade_save_data(db);
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_EQ(*changed, 1);
    // IS NULL gives 1 or 0, so the sum counts the emptied columns, and 13 means that none was
    // missed.
    EXPECT_EQ(
        query_value(db,
                    "SELECT (gk_xg_prevented IS NULL) + (distance_km IS NULL) + (errors_to_goals IS NULL) + "
                    "(pressures_att IS NULL) + (pressures_comp IS NULL) + (fouls_drawn IS NULL) + "
                    "(op_crosses_att IS NULL) + (op_crosses_comp IS NULL) + (op_key_passes IS NULL) + "
                    "(shots_outside IS NULL) + (goals_outside IS NULL) + (fk_shots IS NULL) + "
                    "(key_tackles IS NULL) FROM player_stats"),
        "13");
    // Joins "0", "0.0", "0" and "0" into 00.000. A single NULL among them would make the whole
    // result NULL, so one comparison guards all four columns.
    EXPECT_EQ(query_value(db, "SELECT goals || finishing_delta || pen_taken || pen_scored FROM player_stats"),
              "00.000");
    // No save_meta row exists, so the epoch does not stop a second run. It changes nothing because
    // the first run left no row that still needs repair, so repeating it is harmless.
    auto again = upgrade_save_data(db);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 0);
}

} // namespace
} // namespace tessary::db
