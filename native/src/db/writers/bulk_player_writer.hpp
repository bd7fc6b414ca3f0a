#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "loadgame/progress.hpp"
#include "reader/player_row.hpp"

// The player rows of one read written into a save database in one transaction. A large write (5000 rows
// or more) runs in bulk mode: relaxed durability and a large page cache, the player tables' explicit
// indexes dropped before the rows and rebuilt after them, the write-ahead log truncated at the end.
namespace tessary::db {

// Writes of this many rows or more take the bulk path.
inline constexpr std::size_t BULK_THRESHOLD = 5000;
// Progress is reported at most once per this many rows.
inline constexpr std::size_t BULK_PROGRESS_STRIDE = 4096;
// A save already holding at least 1/REREAD_FACTOR as many players as the write brings counts as a re-read.
inline constexpr std::int64_t REREAD_FACTOR = 2;

// The timings of one write, in whole milliseconds. Filled in place; the bulk-only fields stay 0 on the
// plain path.
struct BulkWriteStats {
    // (index name, milliseconds) per index rebuilt, in rebuild order.
    std::vector<std::pair<std::string, std::uint64_t>> index_timings;
    // The count of stored players and the drops.
    std::uint64_t drop_ms = 0;
    // Bulk path: the rows; plain path: the whole transaction, COMMIT included.
    std::uint64_t rows_ms = 0;
    // The planner statistics gathered after the rebuilds.
    std::uint64_t analyze_ms = 0;
    std::uint64_t commit_ms = 0;
    std::uint64_t checkpoint_ms = 0;
    // Size of the "-wal" file just before the checkpoint; 0 when it cannot be read.
    std::uint64_t wal_bytes_before_checkpoint = 0;
    // The index policy: true keeps the attribute and position indexes and compares before writing.
    bool reread = false;
};

// An explicit index as the schema stores it.
struct IndexDefinition {
    std::string name;
    std::string sql;
    bool operator==(const IndexDefinition&) const = default;
};

// The answer of "PRAGMA wal_checkpoint(TRUNCATE)".
struct WalCheckpoint {
    std::int64_t busy = 0;
    std::int64_t log_frames = 0;
    std::int64_t checkpointed_frames = 0;
};

// Work the caller needs stored with the rows or not at all: it runs inside their transaction, before the
// first row, and its failure fails the write.
using WithRows = std::function<VoidResult()>;

// The rows of one write, handed out one at a time in the order they are written, so that a caller may build
// each row just before it is written rather than hold every row of a read at once.
class PlayerRowSource {
public:
    virtual ~PlayerRowSource() = default;
    virtual std::size_t size() const = 0;
    // The row at `index` (below size()), asked for in increasing order; valid until the next call.
    virtual const reader::PlayerRow& row(std::size_t index) = 0;
};

// Writes the rows (sorted by uid) and answers their number, or the first database error, after which the
// save holds exactly what it held before. partial marks a quick refresh (see insert_player_rows).
Result<std::uint64_t> write_players_bulk(Connection& connection, std::span<const reader::PlayerRow> rows,
                                         bool partial, BulkWriteStats& stats, const WithRows& with_rows = {});
// The same, reporting "ingest" and "finalize" progress of the load.
Result<std::uint64_t> write_players_bulk(Connection& connection, std::span<const reader::PlayerRow> rows,
                                         bool partial, BulkWriteStats& stats,
                                         loadgame::LoadProgressContext& progress,
                                         const WithRows& with_rows = {});

// The same over rows handed out by a source (in uid order).
Result<std::uint64_t> write_players_bulk(Connection& connection, PlayerRowSource& rows, bool partial,
                                         BulkWriteStats& stats, const WithRows& with_rows = {});
Result<std::uint64_t> write_players_bulk(Connection& connection, PlayerRowSource& rows, bool partial,
                                         BulkWriteStats& stats, loadgame::LoadProgressContext& progress,
                                         const WithRows& with_rows = {});

// Reads the stored definitions of the explicit indexes of the tables (in the given order) and drops those
// indexes; answers the definitions in the order read. Indexes SQLite made for keys have no stored text
// and are never touched.
Result<std::vector<IndexDefinition>> rebuild_indexes(Connection& connection,
                                                     std::span<const std::string_view> tables);

// Creates one dropped index again from its stored definition. Only the definition's first statement is
// considered, and it must be a CREATE [UNIQUE] INDEX: the stored text comes from a file anyone can edit,
// so nothing after that statement and no other kind of statement is ever run.
VoidResult recreate_index(Connection& connection, const IndexDefinition& index);

// Truncates the write-ahead log into the database.
Result<WalCheckpoint> checkpoint_wal(Connection& connection);

// The size of "{database path}-wal", nothing when it cannot be read.
std::optional<std::uint64_t> wal_file_size(const std::filesystem::path& database_path);

// "mode=rebuild-all idx_player_club=41ms idx_player_age=12ms wal_before_checkpoint=96MB"
std::string bulk_write_report(const BulkWriteStats& stats);

} // namespace tessary::db
