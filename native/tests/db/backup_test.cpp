/*
 * Drives backup_before_migration and its helpers with SQLite databases in temporary folders, then
 * checks what the call returned, what lies in the backups folder and what was logged. Most cases
 * build a SaveFixture at schema 70, prepare the folder with old copies, links or a blocking file,
 * and ask for a 70 to 76 backup. The call returns a result around an optional: an error, success
 * without a copy, or success with the copy's path, hash and size. File names carry the rules under
 * test, since database, component and number decide which old files are cleared. The last tests
 * cover row counts, version lookup, name keys and hashing by themselves.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/backup.hpp"
#include "db_test_support.hpp"

namespace tessary::db::backup_test {
namespace {

namespace fs = std::filesystem;
using testing::exec;
using testing::folder_names;
using testing::LogCapture;
using testing::migrate_save_to;
using testing::open_memory;
using testing::query_value;
using testing::TempDir;

// Binary mode keeps the bytes as they are on disk, which the checks on the manifest's exact line
// breaks and missing final newline rely on.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the file or empties an existing one, but not its parent folder, so callers create the
// backups folder first. The temporary stream closes at the end of the statement, so the content is
// on disk when the function returns.
void touch(const fs::path& path, std::string_view content = "") {
    std::ofstream(path, std::ios::binary) << content;
}

// A save database at version 70 with a few rows, in a folder of its own.
struct SaveFixture {
    // Members are initialised in this order, and path, backups and db each use an earlier one, so
    // dir has to stay first. Destruction runs the other way and closes the database before the
    // folder object goes.
    TempDir dir;
    fs::path path = dir.path() / "123.sqlite";
    fs::path backups = dir.path() / "backups";
    // A failed open throws from the initialiser, so the test stops with the database's own error
    // text instead of going on with an unusable connection.
    Connection db = [this] {
        auto opened = open_rw_connection(path);
        if (!opened) throw std::runtime_error(opened.error());
        return std::move(*opened);
    }();
    SaveFixture() {
        migrate_save_to(db, 70);
        // Rows in two tables make the later comparison of row counts mean more than zero equals
        // zero. The doubled quote is SQL's escape for a single one, giving O'Neill Land.
        exec(db, "INSERT INTO nation (id, name) VALUES (1, 'France'), (2, 'O''Neill Land');"
                 "INSERT INTO player (uid, idx, age, dob_year) VALUES (10, 0, 20, 2006)");
    }
};

TEST(Backup, InMemoryDatabaseNeedsNoCopy) {
    Connection db = open_memory();
    EXPECT_FALSE(db_file_path(db));
    auto backup = backup_before_migration(db, "save", 1, 2);
    ASSERT_TRUE(backup) << backup.error();
    // Two layers are checked: the outer result succeeded, and the optional inside is empty because
    // there was no file to copy.
    EXPECT_FALSE(*backup);
}

TEST(Backup, WritesAVerifiedCopyWithItsManifest) {
    SaveFixture save;
    // Has to exist before the backup call, as the log line is looked up in it at the end.
    LogCapture log;
    auto made = backup_before_migration(save.db, "save", 70, 76);
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE(*made);
    // Refers into made, which therefore has to outlive it.
    const PreMigrationBackup& backup = **made;

    std::string name = backup.path.filename().string();
    EXPECT_EQ(backup.path.parent_path(), save.backups);
    // The name is built from the source file's stem, the component and both versions, followed by
    // a number and the extension. A key other than 0 below shows that this number can be read
    // back, which the pruning order depends on.
    EXPECT_TRUE(name.starts_with("123.save.schema70-to76.")) << name;
    EXPECT_TRUE(name.ends_with(".sqlite")) << name;
    EXPECT_NE(backup_file_key(name), 0u);
    EXPECT_EQ(backup.sha256, sha256_file(backup.path).value());
    EXPECT_EQ(backup.bytes, fs::file_size(backup.path));
    EXPECT_EQ(backup.from_schema, 70u);
    EXPECT_EQ(backup.to_schema, 76u);
    std::string base = name.substr(0, name.size() - std::string_view(".sqlite").size());
    // Comparing the whole listing also proves that no .partial file stays behind after a
    // successful backup.
    EXPECT_EQ(folder_names(save.backups), (std::vector<std::string>{base + ".json", base + ".sqlite"}));

    // The copy is one self-contained file holding the same tables and rows.
    auto copy = open_ro_connection(backup.path);
    ASSERT_TRUE(copy);
    // A database in WAL mode may need a -wal file next to it; "delete" means the copy uses a
    // rollback journal and can be moved as a single file.
    EXPECT_EQ(query_value(*copy, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(table_row_counts(*copy).value(), table_row_counts(save.db).value());

    std::string text = read_text(save.backups / (base + ".json"));
    // ordered_json keeps the keys in the order of the text. Plain nlohmann::json would sort them
    // itself, and the check for alphabetical order below would pass whatever was written.
    auto manifest = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto& [key, value] : manifest.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "bytes", "component", "created_at_ms", "format",
                                              "from_schema", "integrity_check", "sha256", "source_file",
                                              "tables", "to_schema"}));
    EXPECT_EQ(manifest["app_version"], "1.16.0");
    EXPECT_EQ(manifest["bytes"], backup.bytes);
    EXPECT_EQ(manifest["component"], "save");
    // The manifest's time may equal the number in the file name or be later, but not earlier.
    EXPECT_GE(manifest["created_at_ms"].get<std::uint64_t>(), backup_file_key(name));
    EXPECT_EQ(manifest["format"], "rizedarer.pre-migration-backup/1");
    EXPECT_EQ(manifest["from_schema"], 70);
    EXPECT_EQ(manifest["integrity_check"], "ok");
    EXPECT_EQ(manifest["sha256"], backup.sha256);
    EXPECT_EQ(manifest["source_file"], "123.sqlite");
    // The manifest stores how many tables there are, not the count of rows in each.
    EXPECT_EQ(manifest["tables"], table_row_counts(save.db).value().size());
    EXPECT_EQ(manifest["to_schema"], 76);
    // Pins the layout as well as the values: two spaces of indent, one space after the colon and
    // no newline at the end.
    EXPECT_TRUE(text.starts_with("{\n  \"app_version\": \"1.16.0\",\n  \"bytes\": ")) << text;
    EXPECT_FALSE(text.ends_with("\n"));

    EXPECT_EQ(log.lines_with("[INFO][app_lib::db::backup] pre-migration backup (save v70 -> v76): " +
                             backup.path.string() + " (" + std::to_string(backup.bytes) + " bytes)")
                  .size(),
              1u);
}

TEST(Backup, RemovesStalePartialCopiesOfTheSameDatabaseAndComponentOnly) {
    SaveFixture save;
    fs::create_directories(save.backups);
    // These names carry versions 60 to 70 while the call below asks for 70 to 76, so the cleanup
    // has to match on database and component and ignore the versions.
    for (const char* stale :
         {"123.save.schema60-to70.5.sqlite.partial", "123.save.schema60-to70.6.sqlite.partial"}) {
        touch(save.backups / stale);
    }
    touch(save.backups / "456.save.schema60-to70.5.sqlite.partial");
    touch(save.backups / "123.global.schema1-to2.5.sqlite.partial");
    auto made = backup_before_migration(save.db, "save", 70, 76);
    ASSERT_TRUE(made) << made.error();
    auto names = folder_names(save.backups);
    // The two left are those of database 456 and component global; the new copy's own partial file
    // would raise the count to three.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return n.ends_with(".partial"); }), 2);
    EXPECT_TRUE(fs::exists(save.backups / "456.save.schema60-to70.5.sqlite.partial"));
    EXPECT_TRUE(fs::exists(save.backups / "123.global.schema1-to2.5.sqlite.partial"));
}

TEST(Backup, KeepsTheThreeNewestCopiesPerDatabaseAndComponent) {
    SaveFixture save;
    fs::create_directories(save.backups);
    // Copies numbered 1 to 5 meet a new one whose number comes from the clock and is far larger.
    // The three highest are the new copy, 5 and 4, so 3, 2, 1 and the unparsable one go, together
    // with the manifests of those that have one.
    for (int n = 1; n <= 5; ++n) {
        std::string base = "123.save.schema60-to70." + std::to_string(n);
        touch(save.backups / (base + ".sqlite"));
        touch(save.backups / (base + ".json"));
    }
    touch(save.backups / "123.save.schema1-to2.abc.sqlite"); // unparsable number: key 0, goes first
    touch(save.backups / "456.save.schema60-to70.1.sqlite"); // another database
    touch(save.backups / "123.global.schema1-to2.1.sqlite"); // another component

    auto made = backup_before_migration(save.db, "save", 70, 76);
    ASSERT_TRUE(made) << made.error();
    std::string fresh = (*made)->path.filename().string();
    // 7 is the length of ".sqlite".
    std::string fresh_base = fresh.substr(0, fresh.size() - 7);
    std::vector<std::string> expected = {
        "123.global.schema1-to2.1.sqlite",
        fresh_base + ".json",
        fresh,
        "123.save.schema60-to70.4.json",
        "123.save.schema60-to70.4.sqlite",
        "123.save.schema60-to70.5.json",
        "123.save.schema60-to70.5.sqlite",
        "456.save.schema60-to70.1.sqlite",
    };
    // The list above puts the new schema70 names before the schema60 ones, so it needs sorting
    // before it can equal the folder listing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_names(save.backups), expected);
}

TEST(Backup, NeverPrunesTheCopyJustMadeEvenWithAClockSetBack) {
    SaveFixture save;
    fs::create_directories(save.backups);
    // Copies "from the future": their numbers are above any the clock gives now.
    for (const char* n : {"99999999999999991", "99999999999999992", "99999999999999993"}) {
        touch(save.backups / (std::string("123.save.schema60-to70.") + n + ".sqlite"));
    }
    auto made = backup_before_migration(save.db, "save", 70, 76);
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(fs::exists((*made)->path));
    EXPECT_EQ(folder_names(save.backups).size(), 5u); // three future copies, the new copy and its manifest
}

TEST(Backup, FolderThatCannotBeCreatedFailsBeforeAnyCopy) {
    SaveFixture save;
    touch(save.backups); // a file where the folder should be
    LogCapture log;
    auto made = backup_before_migration(save.db, "save", 70, 76);
    ASSERT_FALSE(made);
    // Only the start of the text is compared, because the system's reason follows the last colon
    // and differs between platforms.
    EXPECT_TRUE(made.error().starts_with(
        "compat:db_update:backup_failed:could not create the backup folder " + save.backups.string() + ": "))
        << made.error();
    // This early failure logs no backup line, unlike a failed copy, which logs one at error level.
    EXPECT_TRUE(log.lines_with("pre-migration backup").empty());
}

TEST(Backup, WritesNothingThroughLinksAndPrunesOnlyItsOwnCopies) {
    {
        // The backup folder is a link to a folder elsewhere: no copy goes there.
        SaveFixture save;
        TempDir outside;
        fs::create_directory_symlink(outside.path(), save.backups);
        auto made = backup_before_migration(save.db, "save", 70, 76);
        ASSERT_FALSE(made);
        EXPECT_TRUE(
            made.error().starts_with("compat:db_update:backup_failed:could not create the backup folder "))
            << made.error();
        // An empty target shows that the refusal came before anything was written through the
        // link.
        EXPECT_TRUE(fs::is_empty(outside.path()));
    }
    // Links named like old copies are neither counted nor removed, nor is what they point to.
    SaveFixture save;
    TempDir outside;
    fs::create_directories(save.backups);
    // If links counted as copies, their numbers 1 to 4 would compete with the new copy, and 1 and
    // 2 would be pruned. Six entries instead of four prove that they were skipped.
    for (int n = 1; n <= 4; ++n) {
        auto target = outside.path() / std::to_string(n);
        touch(target, "theirs");
        fs::create_symlink(target,
                           save.backups / ("123.save.schema60-to70." + std::to_string(n) + ".sqlite"));
    }
    auto made = backup_before_migration(save.db, "save", 70, 76);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(folder_names(save.backups).size(), 6u); // the four links, the new copy and its manifest
    // Unchanged content shows that no removal or write followed a link to its target.
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(read_text(outside.path() / std::to_string(n)), "theirs");
}

TEST(Backup, CopyThatCannotBeWrittenFailsCleanly) {
    SaveFixture save;
    exec(save.db, "BEGIN"); // VACUUM INTO refuses to run inside a transaction
    LogCapture log;
    auto made = backup_before_migration(save.db, "save", 70, 76);
    // Ends the transaction before the assertions, since a failing ASSERT returns at once and would
    // leave it open.
    exec(save.db, "ROLLBACK");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(),
              "compat:db_update:backup_failed:could not write the pre-update backup (cannot VACUUM "
              "from within a transaction)");
    auto failed =
        log.lines_with("[ERROR][app_lib::db::backup] pre-migration backup (save v70 -> v76) failed; "
                       "nothing was migrated: compat:db_update:backup_failed:could not write");
    // Exactly one error line, so the failure is not reported a second time on its way up.
    EXPECT_EQ(failed.size(), 1u);
    // No partial file may stay behind either.
    EXPECT_TRUE(folder_names(save.backups).empty());
}

TEST(Backup, DatabaseErrorsAreReturnedWithThePrefix) {
    SaveFixture save;
    exec(save.db, "DROP TABLE schema_version");
    auto made = backup_before_migration(save.db, "save", 70, 76);
    ASSERT_FALSE(made);
    // The copy holds no schema_version table: reading the version is a plain database error, prefixed.
    EXPECT_EQ(made.error(), "compat:db_update:backup_failed:no such table: schema_version");
    auto names = folder_names(save.backups);
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(names.empty()) << names.front();
}

TEST(TableRowCounts, CountsEveryUserTableInNameOrder) {
    Connection db = open_memory();
    // The doubled quotes make a table called odd "name, so the count works only if table names are
    // quoted and escaped when put into SQL. AUTOINCREMENT makes SQLite create its internal
    // sqlite_sequence table, which has to be left out of the result.
    exec(db, "CREATE TABLE \"odd \"\"name\" (x); INSERT INTO \"odd \"\"name\" VALUES (1), (2);"
             "CREATE TABLE a (x); CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT)");
    auto counts = table_row_counts(db);
    ASSERT_TRUE(counts) << counts.error();
    EXPECT_EQ(*counts, (TableRowCounts{{"a", 0}, {"notes", 0}, {"odd \"name", 2}})); // no sqlite_sequence
}

TEST(Backup, SchemaVersionOfReadsTheComponentsRow) {
    SaveFixture save;
    EXPECT_EQ(schema_version_of(save.db, "save").value(), 70u);
    // A component without a row gives an empty optional, not an error, so callers can tell "no
    // version recorded" from a failed query.
    EXPECT_EQ(schema_version_of(save.db, "global").value(), std::nullopt);
}

struct KeyCase {
    std::string_view name;
    u128 key;
};

TEST(BackupFileKey, ReadsTheNumberBeforeTheExtensions) {
    // All 128 bits set is 340282366920938463463374607431768211455. That name still parses, while
    // the next higher number overflows and gives 0, like any other unreadable number. Further
    // cases: one leading plus is accepted but not two, repeated .sqlite endings are all removed,
    // and a name without dots is read as the number itself.
    const u128 max = ~static_cast<u128>(0);
    const KeyCase cases[] = {
        {"123.save.schema70-to76.1700000000000.sqlite", 1700000000000},
        {"123.save.schema70-to76.5.sqlite.sqlite", 5},
        {"123.save.schema70-to76.+7.sqlite", 7},
        {"123.save.schema70-to76.++7.sqlite", 0},
        {"123.save.schema1-to2.abc.sqlite", 0},
        {"123.save.schema1-to2..sqlite", 0},
        {"42", 42},
        {"x.340282366920938463463374607431768211455.sqlite", max},
        {"x.340282366920938463463374607431768211456.sqlite", 0},
        {"x.-1.sqlite", 0},
    };
    for (const auto& c : cases) {
        // EXPECT_TRUE reports only the expression, so the trace is what tells which name failed.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(backup_file_key(c.name) == c.key);
    }
}

TEST(Sha256File, HashesTheWholeFile) {
    TempDir dir;
    touch(dir.path() / "abc", "abc");
    EXPECT_EQ(sha256_file(dir.path() / "abc").value(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Only the digest's length is checked here, 32 bytes as 64 hex digits, so this shows that a
    // file longer than one read goes through, not that its hash is right.
    std::string big(1'048'576 + 3, 'a'); // more than one buffer
    touch(dir.path() / "big", big);
    EXPECT_EQ(sha256_file(dir.path() / "big").value().size(), 64u);
    auto missing = sha256_file(dir.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

} // namespace
} // namespace tessary::db::backup_test
