/*
 * Writes player rows to the database, choosing between two paths by their number. A small write is
 * a plain transaction of inserts; a large one relaxes the connection's settings, drops indexes,
 * inserts, rebuilds the indexes and refreshes statistics in one transaction, then restores the
 * settings and empties the write-ahead log. The public overloads only wrap a list as a row source
 * and a progress context as an optional reporter before joining the common path. Timings and the
 * chosen mode gather in the caller's stats, which can be turned into a one-line report.
 */
#include "db/writers/bulk_player_writer.hpp"

#include <array>
#include <cctype>
#include <chrono>
#include <memory>
#include <system_error>

#include <fmt/format.h>
#include <sqlite3.h>

#include "db/column_values.hpp"
#include "db/sqlite_error.hpp"
#include "db/transaction.hpp"
#include "db/writers/player_rows.hpp"

namespace tessary::db {

namespace {

// Starts counting when constructed, so the place of its declaration decides what is measured. The
// steady clock is immune to changes of the system time; fractions of a millisecond are cut off.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    std::uint64_t elapsed_ms() const {
        auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Progress of the load when the caller reports one; nothing otherwise.
class Progress {
public:
    explicit Progress(loadgame::LoadProgressContext* context) : context_(context) {}
    void report(std::string_view phase, std::uint64_t done, std::uint64_t total) const {
        if (context_ != nullptr) loadgame::emit_load_progress(*context_, phase, done, total);
    }
    // The write is done with its rows: all of them ingested, the finishing work under way.
    void rows_done(std::uint64_t count) const {
        report("ingest", count, count);
        report("finalize", 0, 0);
    }

private:
    // Borrowed from the caller; null when no progress is wanted, which turns each report into
    // nothing.
    loadgame::LoadProgressContext* context_;
};

// Indexes SQLite makes itself for PRIMARY KEY and UNIQUE constraints have a NULL sql. They cannot
// be dropped or recreated by statement, so they are left out.
constexpr std::string_view INDEX_DEFINITIONS =
    "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name = ?1";
// When many of the players are already stored, only the indexes of player are dropped; those of
// the attribute and position tables stay.
constexpr std::array<std::string_view, 1> REREAD_TABLES{"player"};
constexpr std::array<std::string_view, 3> REBUILD_ALL_TABLES{"player", "player_attribute", "player_position"};

// Failures of these settings change nothing a caller could act on; they are left to pass.
void apply_bulk_settings(Connection& connection) {
    (void)connection.execute_batch("PRAGMA synchronous = OFF");
    (void)connection.execute_batch("PRAGMA temp_store = MEMORY");
    (void)connection.execute_batch("PRAGMA cache_size = -262144");
    (void)connection.execute_batch("PRAGMA wal_autocheckpoint = 0");
}

// temp_store and cache_size stay as set for the life of the connection.
void restore_settings(Connection& connection) {
    (void)connection.execute_batch("PRAGMA synchronous = NORMAL");
    (void)connection.execute_batch("PRAGMA wal_autocheckpoint = 1000");
}

// Doubles each quote inside the name, so a"b becomes "a""b" and stays one identifier.
std::string quoted_identifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    quoted += '"';
    return quoted;
}

// The words of an SQL text in order, passing over white space and comments; stops at the first
// character that is not part of a word.
class SqlWords {
public:
    // Keeps a view only; the text must outlive the object.
    explicit SqlWords(std::string_view text) : text_(text) {}

    // Words come back in upper case, so callers can compare without regard to case. At the end of
    // the text, or at a character such as "(", the word is empty and the position does not move,
    // so further calls stay empty too.
    std::string next() {
        skip_blanks();
        std::string word;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
        return word;
    }

private:
    void skip_blanks() {
        while (pos_ < text_.size()) {
            // The cast matters: the character functions are undefined for the negative values a
            // plain char can hold.
            if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "--") {
                auto end = text_.find('\n', pos_);
                // A comment that is never closed swallows the rest of the text, here and in the
                // block form below.
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                auto end = text_.find("*/", pos_ + 2);
                pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Accepts CREATE INDEX and CREATE UNIQUE INDEX, whatever their case and whatever comments stand
// between the words.
bool is_create_index(std::string_view statement) {
    SqlWords words(statement);
    if (words.next() != "CREATE") return false;
    std::string word = words.next();
    if (word == "UNIQUE") word = words.next();
    return word == "INDEX";
}

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

// The rows of a list, as a source.
class ListedRows final : public PlayerRowSource {
public:
    // The list is not copied and has to stay alive while rows are read.
    explicit ListedRows(std::span<const reader::PlayerRow> rows) : rows_(rows) {}
    std::size_t size() const override { return rows_.size(); }
    const reader::PlayerRow& row(std::size_t index) override { return rows_[index]; }

private:
    std::span<const reader::PlayerRow> rows_;
};

// Leaves the indexes in place to be maintained row by row. The optional with_rows callback runs
// first in the same transaction, so if it or any insert fails, the early return destroys the
// transaction and rolls everything back.
Result<std::uint64_t> write_plain(Connection& connection, PlayerRowSource& rows, bool partial,
                                  BulkWriteStats& stats, const Progress& progress,
                                  const WithRows& with_rows) {
    Stopwatch rows_timer;
    auto transaction = TRY(Transaction::begin(connection));
    if (with_rows) TRY_VOID(with_rows());
    for (std::size_t i = 0; i < rows.size(); ++i)
        TRY_VOID(insert_player_rows(connection, rows.row(i), partial, false));
    TRY_VOID(transaction.commit());
    stats.rows_ms = rows_timer.elapsed_ms();
    progress.report("ingest", rows.size(), rows.size());
    // An empty write reports its ingest as 0 of 0 and no finalize phase.
    if (rows.size() != 0) progress.report("finalize", 0, 0);
    return rows.size();
}

// The drops, the rows and the rebuilds in one transaction: until its COMMIT nobody, not even a crash,
// sees the tables without their indexes, and a failure anywhere leaves rows and indexes as they were.
VoidResult write_bulk_transaction(Connection& connection, PlayerRowSource& rows, bool partial,
                                  BulkWriteStats& stats, const Progress& progress,
                                  const WithRows& with_rows) {
    Stopwatch drop_timer;
    auto transaction = TRY(Transaction::begin(connection));
    if (with_rows) TRY_VOID(with_rows());
    // Counted after with_rows and inside the transaction, so the count reflects whatever the
    // callback changed.
    std::int64_t stored = 0;
    {
        auto count = TRY(connection.prepare_cached("SELECT COUNT(*) FROM player"));
        if (TRY(count.step())) stored = count.column_int64(0);
    }
    // An empty player table gives 0 >= rows.size(), which is false as soon as there are rows, so
    // all indexes are rebuilt. The check for a negative count protects the conversion to unsigned.
    stats.reread =
        stored >= 0 &&
        static_cast<std::uint64_t>(stored) * static_cast<std::uint64_t>(REREAD_FACTOR) >= rows.size();
    std::span<const std::string_view> tables =
        stats.reread ? std::span<const std::string_view>(REREAD_TABLES) : REBUILD_ALL_TABLES;
    // From here until the rebuild this list holds the definitions needed to bring the indexes
    // back; losing an entry and still committing would lose that index.
    auto dropped = TRY(rebuild_indexes(connection, tables));
    stats.drop_ms = drop_timer.elapsed_ms();

    Stopwatch rows_timer;
    const std::uint64_t total = rows.size();
    // Counts from 1 so that i is the number of rows written when progress is reported; the row
    // itself is i - 1.
    for (std::uint64_t i = 1; i <= total; ++i) {
        TRY_VOID(insert_player_rows(connection, rows.row(i - 1), partial, stats.reread));
        // Reports once per stride to keep the cost low. A last, incomplete stride is covered by
        // rows_done() after the loop.
        if (i % BULK_PROGRESS_STRIDE == 0) {
            progress.report("ingest", i, total);
            if (i == total) progress.report("finalize", 0, 0);
        }
    }
    stats.rows_ms = rows_timer.elapsed_ms();
    progress.rows_done(total);

    // Building an index once over all rows is cheaper than updating it for each insert, which is
    // the point of dropping it first.
    for (const auto& index : dropped) {
        Stopwatch index_timer;
        TRY_VOID(recreate_index(connection, index));
        stats.index_timings.emplace_back(index.name, index_timer.elapsed_ms());
    }
    // The planner's statistics of the players, gathered over the fresh indexes: without them it filters on
    // the read flag's index and sorts everything rather than walking the index of a sort column.
    Stopwatch analyze_timer;
    TRY_VOID(connection.execute_batch("ANALYZE player"));
    stats.analyze_ms = analyze_timer.elapsed_ms();

    Stopwatch commit_timer;
    TRY_VOID(transaction.commit());
    stats.commit_ms = commit_timer.elapsed_ms();
    return {};
}

Result<std::uint64_t> write_rows(Connection& connection, PlayerRowSource& rows, bool partial,
                                 BulkWriteStats& stats, const Progress& progress, const WithRows& with_rows) {
    if (rows.size() < BULK_THRESHOLD)
        return write_plain(connection, rows, partial, stats, progress, with_rows);

    // Set before the transaction begins and restored after it has ended, since SQLite does not let
    // synchronous change inside a transaction.
    apply_bulk_settings(connection);
    auto written = write_bulk_transaction(connection, rows, partial, stats, progress, with_rows);
    // Comes before the error check, so a failed write gives the connection its normal settings
    // back as well.
    restore_settings(connection);
    if (!written) return std::unexpected(std::move(written).error());

    const char* file = sqlite3_db_filename(connection.handle(), "main");
    // The name is null or empty for a database without a file. The size has to be taken now,
    // because the checkpoint below cuts the log to zero; a missing log counts as 0.
    if (file != nullptr && *file != '\0') stats.wal_bytes_before_checkpoint = wal_file_size(file).value_or(0);
    // Automatic checkpoints were off during the write, so in WAL mode the log has grown with it.
    // The rows are already committed, so a checkpoint that fails is not an error of the write.
    Stopwatch checkpoint_timer;
    (void)checkpoint_wal(connection);
    stats.checkpoint_ms = checkpoint_timer.elapsed_ms();
    // The pages the write left in the connection's cache (up to its whole size) serve no later statement
    // better than a read from the file would; the cache's size setting stays.
    sqlite3_db_release_memory(connection.handle());
    progress.rows_done(rows.size());
    return rows.size();
}

} // namespace

// The wrapper is local, which is enough because the write is over before this returns.
Result<std::uint64_t> write_players_bulk(Connection& connection, std::span<const reader::PlayerRow> rows,
                                         bool partial, BulkWriteStats& stats, const WithRows& with_rows) {
    ListedRows listed(rows);
    return write_rows(connection, listed, partial, stats, Progress(nullptr), with_rows);
}

Result<std::uint64_t> write_players_bulk(Connection& connection, std::span<const reader::PlayerRow> rows,
                                         bool partial, BulkWriteStats& stats,
                                         loadgame::LoadProgressContext& progress, const WithRows& with_rows) {
    ListedRows listed(rows);
    return write_rows(connection, listed, partial, stats, Progress(&progress), with_rows);
}

// A source is asked for its rows one at a time in ascending order, each once, while size() is
// called repeatedly and must keep giving the same number.
Result<std::uint64_t> write_players_bulk(Connection& connection, PlayerRowSource& rows, bool partial,
                                         BulkWriteStats& stats, const WithRows& with_rows) {
    return write_rows(connection, rows, partial, stats, Progress(nullptr), with_rows);
}

Result<std::uint64_t> write_players_bulk(Connection& connection, PlayerRowSource& rows, bool partial,
                                         BulkWriteStats& stats, loadgame::LoadProgressContext& progress,
                                         const WithRows& with_rows) {
    return write_rows(connection, rows, partial, stats, Progress(&progress), with_rows);
}

// Drops the indexes and hands back their definitions; it rebuilds nothing itself. The caller
// passes each definition to recreate_index() and holds the transaction around both, as none is
// opened here.
Result<std::vector<IndexDefinition>> rebuild_indexes(Connection& connection,
                                                     std::span<const std::string_view> tables) {
    std::vector<IndexDefinition> definitions;
    {
        // All definitions are collected before the first drop, and the block closes the query,
        // because a drop changes the very schema table being read.
        auto query = TRY(connection.prepare_cached(INDEX_DEFINITIONS));
        for (std::string_view table : tables) {
            query.reset();
            TRY_VOID(query.bind(1, table));
            while (TRY(query.step())) {
                std::string name = TRY(text_column(query, 0));
                std::string sql = TRY(text_column(query, 1));
                definitions.push_back({std::move(name), std::move(sql)});
            }
        }
    }
    for (const auto& index : definitions)
        TRY(connection.execute(fmt::format("DROP INDEX IF EXISTS {};", quoted_identifier(index.name))));
    return definitions;
}

// Compiles only the first statement of the stored text; whatever follows it is not run.
VoidResult recreate_index(Connection& connection, const IndexDefinition& index) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(connection.handle(), index.sql.data(), static_cast<int>(index.sql.size()),
                                &raw, &tail);
    // Owned at once, so each return below finalizes it.
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(raw);
    if (rc != SQLITE_OK) return fail(sqlite_error_text(connection.handle(), rc));
    // The tail points just behind the compiled statement, so this view is exactly the text that
    // would run.
    std::string_view first(index.sql.data(), static_cast<std::size_t>(tail - index.sql.data()));
    // Preparing executes nothing, so the check can still refuse a stored text that is something
    // else. The statement is null when the text holds only blanks or comments.
    if (statement == nullptr || !is_create_index(first))
        return fail(
            fmt::format("the stored definition of index {} is not a CREATE INDEX statement", index.name));
    rc = sqlite3_step(statement.get());
    // CREATE INDEX yields no rows, so anything but SQLITE_DONE is a failure, for example duplicate
    // values under a UNIQUE index.
    if (rc != SQLITE_DONE) return fail(sqlite_error_text(connection.handle(), rc));
    return {};
}

// A checkpoint held up by another connection is not an error here: it comes back as a row whose
// first column is 1. The other two columns are frame counts, or -1 without a write-ahead log.
Result<WalCheckpoint> checkpoint_wal(Connection& connection) {
    auto statement = TRY(connection.prepare_cached("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!TRY(statement.step())) return fail("PRAGMA wal_checkpoint gave no row");
    return WalCheckpoint{TRY(integer_column(statement, 0)), TRY(integer_column(statement, 1)),
                         TRY(integer_column(statement, 2))};
}

std::optional<std::uint64_t> wal_file_size(const std::filesystem::path& database_path) {
    std::filesystem::path wal = database_path;
    // Appends to the file name itself rather than adding a path component: save.db becomes
    // save.db-wal.
    wal += "-wal";
    std::error_code error;
    auto size = std::filesystem::file_size(wal, error);
    // Any failure, a log that does not exist included, gives nothing instead of an exception.
    if (error) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

// Two timings and a log of 5.5 MB give "mode=rebuild-all idx_a=12ms idx_b=7ms
// wal_before_checkpoint=5MB"; the division drops the half.
std::string bulk_write_report(const BulkWriteStats& stats) {
    std::string report = "mode=";
    report += stats.reread ? "reread(attribute indexes kept)" : "rebuild-all";
    report += ' ';
    for (std::size_t i = 0; i < stats.index_timings.size(); ++i)
        report += fmt::format("{}{}={}ms", i == 0 ? "" : " ", stats.index_timings[i].first,
                              stats.index_timings[i].second);
    report += fmt::format(" wal_before_checkpoint={}MB", stats.wal_bytes_before_checkpoint / 1'048'576);
    return report;
}

} // namespace tessary::db
