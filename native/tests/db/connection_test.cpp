/*
 * Checks the SQLite connection layer against real databases: the settings of both kinds of
 * connection, error texts, binding, the statement cache and transactions. Tests about files work
 * in a TempDir, because WAL, missing files and read-only access need a file on disk; most others
 * use open_memory(). Object lifetimes do much of the work. A cached statement is out of the cache
 * while its wrapper lives and goes back when the wrapper is destroyed, and a transaction dropped
 * without a commit rolls back, so the inner blocks are part of what is tested.
 */
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/connection.hpp"
#include "db/transaction.hpp"
#include "db_test_support.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::open_memory;
using testing::query_value;
using testing::TempDir;

struct PragmaCase {
    std::string_view pragma;
    std::string_view read_write;
    std::string_view read_only;
};

TEST(Connection, ReadWriteAndReadOnlyCarryTheirSettings) {
    TempDir dir;
    auto path = dir.path() / "save.sqlite";
    // The read-write connection has to come first: it creates the file, which a read-only open
    // does not do.
    auto rw = open_rw_connection(path);
    ASSERT_TRUE(rw) << rw.error();
    exec(*rw, "CREATE TABLE t (x)");
    auto ro = open_ro_connection(path);
    ASSERT_TRUE(ro) << ro.error();

    // A negative cache_size is an amount in KiB, so -65536 asks for 64 MiB. The busy_timeout is in
    // milliseconds, so both sides wait up to three seconds for a lock. Foreign keys are enforced
    // on writes only, so the read-only side can leave them off.
    const PragmaCase cases[] = {
        {"journal_mode", "wal", "wal"}, // WAL is a property of the file once set
        {"synchronous", "1", "2"},      // NORMAL, and the library's FULL on the read-only side
        {"foreign_keys", "1", "0"},         {"temp_store", "2", "0"}, // MEMORY, and the default
        {"busy_timeout", "3000", "3000"},   {"mmap_size", "2147418112", "2147418112"},
        {"cache_size", "-65536", "-65536"}, // a large save
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pragma);
        EXPECT_EQ(query_value(*rw, "PRAGMA " + std::string(c.pragma)), c.read_write);
        EXPECT_EQ(query_value(*ro, "PRAGMA " + std::string(c.pragma)), c.read_only);
    }
    EXPECT_EQ(rw->prepared_statement_cache_capacity(), 64u);
    EXPECT_EQ(ro->prepared_statement_cache_capacity(), 16u);
    // SQL functions are registered per connection, so the read-only one needs its own fmt_fold.
    // The sample checks that both the accent and the case are folded.
    EXPECT_EQ(query_value(*ro, "SELECT fmt_fold('É')"), "e");
}

TEST(Connection, ReadWriteCreatesAMissingFileInWalMode) {
    TempDir dir;
    auto path = dir.path() / "new.sqlite";
    auto rw = open_rw_connection(path);
    ASSERT_TRUE(rw) << rw.error();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(query_value(*rw, "PRAGMA journal_mode"), "wal");
}

TEST(Connection, InMemoryDatabaseKeepsItsJournalModeWithoutError) {
    // SQLite cannot use WAL for an in-memory database and reports "memory" without an error.
    // Opening must accept that answer, since open_memory() and the tests built on it go through
    // the same function.
    auto rw = open_rw_connection(":memory:");
    ASSERT_TRUE(rw) << rw.error();
    EXPECT_EQ(query_value(*rw, "PRAGMA journal_mode"), "memory");
}

TEST(Connection, OpeningFailuresAreSqlitesMessages) {
    TempDir dir;
    auto missing = dir.path() / "missing.sqlite";
    auto ro = open_ro_connection(missing);
    ASSERT_FALSE(ro);
    EXPECT_EQ(ro.error(), "unable to open database file");
    // A failed read-only open must not leave an empty file behind that would later pass for a
    // save.
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Read-write opening creates a missing file but not a missing folder.
    auto rw = open_rw_connection(dir.path() / "no-such-folder" / "save.sqlite");
    ASSERT_FALSE(rw);
    EXPECT_EQ(rw.error(), "unable to open database file");
}

TEST(Connection, ReadOnlyConnectionRefusesWrites) {
    TempDir dir;
    auto path = dir.path() / "save.sqlite";
    {
        // The block closes this connection before the read-only one opens, so the refusal below
        // comes from the read-only mode and not from another connection's lock.
        auto rw = open_rw_connection(path);
        ASSERT_TRUE(rw);
        exec(*rw, "CREATE TABLE t (x)");
    }
    auto ro = open_ro_connection(path);
    ASSERT_TRUE(ro);
    auto written = ro->execute("INSERT INTO t VALUES (1)");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "attempt to write a readonly database");
}

TEST(Connection, ErrorsCarryExtendedResultCodesAndPlainMessages) {
    Connection db = open_memory();
    exec(db, "CREATE TABLE t (x INTEGER CHECK (x > 0))");
    auto inserted = db.execute("INSERT INTO t VALUES (?1)", -1);
    ASSERT_FALSE(inserted);
    EXPECT_EQ(inserted.error(), "CHECK constraint failed: x > 0");
    // The code has to be read before the next call on this handle, which would replace it. The
    // extended code tells a CHECK failure from other constraint failures, which the primary code
    // SQLITE_CONSTRAINT does not.
    EXPECT_EQ(sqlite3_extended_errcode(db.handle()), SQLITE_CONSTRAINT_CHECK);

    auto missing = db.prepare("SELECT * FROM absent");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "no such table: absent");
}

TEST(Connection, ARefusedStatementNamesTheOffsetWhereTheEngineGivesOne) {
    struct Case {
        std::string_view sql;
        std::string_view error;
    };
    // Offsets count bytes from 0. In "SELECT x y z FROM t" the y is a valid alias for x at offset
    // 9, so the parser stops at the z at offset 11. The unknown column b stands right after
    // "SELECT ", at offset 7.
    const std::vector<Case> cases = {
        {"SELECT x y z FROM t", "near \"z\": syntax error in SELECT x y z FROM t at offset 11"},
        {"SELECT b FROM t", "no such column: b in SELECT b FROM t at offset 7"},
        {"SELECT nofn(x) FROM t", "no such function: nofn in SELECT nofn(x) FROM t at offset 7"},
        // The engine names no position for these: its message alone.
        {"SELECT * FROM absent", "no such table: absent"},
        {"INSERT INTO t VALUES (1, 2)", "table t has 1 columns but 2 values were supplied"},
    };
    Connection db = open_memory();
    exec(db, "CREATE TABLE t (x)");
    for (const auto& c : cases) {
        // Both ways of preparing must report the same text, so a caller can change to the cached
        // form without changing the errors.
        auto fresh = db.prepare(c.sql);
        ASSERT_FALSE(fresh) << c.sql;
        EXPECT_EQ(fresh.error(), c.error);
        auto cached = db.prepare_cached(c.sql);
        ASSERT_FALSE(cached) << c.sql;
        EXPECT_EQ(cached.error(), c.error);
    }
}

TEST(Statement, BindsByNumberAndReadsColumnsByPosition) {
    Connection db = open_memory();
    auto statement = db.prepare("SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7");
    ASSERT_TRUE(statement);
    // The zero byte in front would cut the value short if the blob were handled as a C string.
    const std::vector<std::uint8_t> blob = {0x00, 0xff, 0x10};
    // This is -(2^53 + 1), which a double cannot hold exactly, so a detour through floating point
    // would change it. Parameters count from 1 and columns from 0, so this value is read back as
    // column 0.
    ASSERT_TRUE(statement->bind(1, std::int64_t{-9007199254740993}));
    ASSERT_TRUE(statement->bind(2, 2.5));
    ASSERT_TRUE(statement->bind(3, std::string_view("Núñez")));
    ASSERT_TRUE(statement->bind_blob(4, blob));
    // An empty optional is bound as NULL, and one with a value is bound as that value.
    ASSERT_TRUE(statement->bind(5, std::optional<int>()));
    ASSERT_TRUE(statement->bind(6, std::optional<std::uint32_t>(7u)));
    // An empty range can have a null data pointer, which sqlite3_bind_blob would take as NULL, so
    // this case needs care of its own in the wrapper.
    ASSERT_TRUE(statement->bind_blob(7, {}));
    ASSERT_TRUE(statement->step().value());
    EXPECT_EQ(statement->column_int64(0), -9007199254740993);
    EXPECT_EQ(statement->column_double(1), 2.5);
    EXPECT_EQ(statement->column_text(2), "Núñez");
    EXPECT_EQ(statement->column_blob(3), blob);
    EXPECT_TRUE(statement->column_is_null(4));
    EXPECT_EQ(statement->column_optional_int64(5), 7);
    EXPECT_EQ(statement->column_type(6), ColumnType::Blob); // an empty blob is not NULL
}

TEST(Statement, RefusesATextOfSeveralStatements) {
    Connection db = open_memory();
    // A closing semicolon and blanks after it do not count as a second statement.
    EXPECT_TRUE(db.prepare("SELECT 1;  \n"));
    auto several = db.prepare("SELECT 1; SELECT 2");
    ASSERT_FALSE(several);
    EXPECT_EQ(several.error(), "Multiple statements provided");
}

TEST(Statement, RefusesAnUnsignedValueBeyondSqlitesIntegers) {
    Connection db = open_memory();
    auto statement = db.prepare("SELECT ?1");
    ASSERT_TRUE(statement);
    // SQLite integers are signed 64-bit, so a plain cast would store UINT64_MAX as -1. The largest
    // signed value, tested next, is still accepted.
    EXPECT_FALSE(statement->bind(1, UINT64_MAX));
    EXPECT_TRUE(statement->bind(1, std::uint64_t{INT64_MAX}));
}

TEST(StatementCache, ReusesACompiledStatementAfterItIsGivenBack) {
    Connection db = open_memory();
    sqlite3_stmt* first_handle = nullptr;
    {
        auto first = db.prepare_cached("SELECT ?1");
        ASSERT_TRUE(first);
        // The bound 5 makes the last check meaningful: a statement reused with its old binding
        // would return 5 and not NULL.
        ASSERT_TRUE(first->bind(1, 5));
        ASSERT_TRUE(first->step().value());
        // Kept only to compare addresses. The statement stays compiled in the cache after the
        // block, so an equal handle means it was reused.
        first_handle = first->handle();
        EXPECT_EQ(db.cached_statement_count(), 0u); // out of the cache while in use
    }
    EXPECT_EQ(db.cached_statement_count(), 1u);
    auto again = db.prepare_cached("SELECT ?1");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->handle(), first_handle);
    ASSERT_TRUE(again->step().value());
    EXPECT_TRUE(again->column_is_null(0)); // reset with its bindings cleared
}

TEST(StatementCache, FinalisesTheLeastRecentlyUsedBeyondItsCapacity) {
    Connection db = open_memory();
    db.set_prepared_statement_cache_capacity(2);
    // Each statement goes back to the cache at the end of its pass, so the third return exceeds
    // the capacity of 2 and pushes out the oldest.
    for (const char* sql : {"SELECT 1", "SELECT 2", "SELECT 3"}) {
        auto statement = db.prepare_cached(sql);
        ASSERT_TRUE(statement);
    }
    EXPECT_EQ(db.cached_statement_count(), 2u);
    // "SELECT 1" was evicted: preparing it again compiles a new statement, which evicts "SELECT 2".
    { auto again = db.prepare_cached("SELECT 1"); }
    auto kept = db.prepare_cached("SELECT 3");
    ASSERT_TRUE(kept);
    // A count of 1 shows that "SELECT 3" came from the cache: it is out while kept lives, and
    // "SELECT 1" remains. Had it been compiled anew, both cached statements would still be there.
    EXPECT_EQ(db.cached_statement_count(), 1u);
    // Lowering the capacity evicts at once and does not wait for the next statement to come back.
    db.set_prepared_statement_cache_capacity(0);
    EXPECT_EQ(db.cached_statement_count(), 0u);
}

TEST(StatementCache, StatementMayOutliveItsConnection) {
    // Declared outside the block so that the statement outlives both the connection and its cache.
    // The test has no expectation on the result; it passes by reaching its end without a crash.
    std::optional<Statement> statement;
    {
        Connection db = open_memory();
        auto prepared = db.prepare_cached("SELECT 1");
        ASSERT_TRUE(prepared);
        statement.emplace(std::move(*prepared));
    }
    statement.reset(); // finalised against the closed (zombie) handle without touching the freed cache
}

TEST(Transaction, CommitsOnSuccessAndRollsBackOnError) {
    Connection db = open_memory();
    exec(db, "CREATE TABLE t (x INTEGER PRIMARY KEY)");
    auto committed = in_transaction(db, [&]() -> Result<int> {
        TRY_VOID(db.execute("INSERT INTO t VALUES (1)"));
        return 1;
    });
    ASSERT_TRUE(committed);
    // The insert of 2 succeeds before the duplicate 1 fails, so the rollback has to undo work
    // already done. TRY_VOID returns the error from the lambda, and in_transaction hands the same
    // text on to the caller.
    auto failed = in_transaction(db, [&]() -> Result<int> {
        TRY_VOID(db.execute("INSERT INTO t VALUES (2)"));
        TRY_VOID(db.execute("INSERT INTO t VALUES (1)")); // duplicate key
        return 2;
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "UNIQUE constraint failed: t.x");
    EXPECT_EQ(query_value(db, "SELECT group_concat(x) FROM t"), "1");
    // Autocommit is back on, so no transaction is left open to swallow later writes.
    EXPECT_TRUE(db.is_autocommit());
}

TEST(Transaction, AnUnfinishedTransactionRollsBackWhenDropped) {
    Connection db = open_memory();
    exec(db, "CREATE TABLE t (x)");
    {
        // Never committed: leaving the block destroys the transaction, and that alone has to undo
        // the insert.
        auto transaction = Transaction::begin(db);
        ASSERT_TRUE(transaction);
        exec(db, "INSERT INTO t VALUES (1)");
    }
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM t"), "0");
    EXPECT_TRUE(db.is_autocommit());
}

} // namespace
} // namespace tessary::db
