#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"

// The verified copy of a database taken before its schema is migrated. Copies live in a folder
// "backups" beside the database file, as "{stem}.{component}.schema{from}-to{to}.{ms}.sqlite" with a
// JSON manifest "{...}.json" beside each; the three newest per database and component are kept.
namespace tessary::db {

using u128 = unsigned __int128;

inline constexpr std::string_view BACKUP_FORMAT = "rizedarer.pre-migration-backup/1";
inline constexpr std::string_view BACKUP_FAILED_PREFIX = "compat:db_update:backup_failed:";
inline constexpr std::size_t BACKUPS_KEPT = 3;

struct PreMigrationBackup {
    std::filesystem::path path; // the kept "{base}.sqlite" copy
    std::string sha256;         // 64 lowercase hexadecimal digits
    std::uint64_t bytes;        // 0 when the size could not be read
    std::uint32_t from_schema;
    std::uint32_t to_schema;
};

using TableRowCounts = std::vector<std::pair<std::string, std::int64_t>>;

// Copies the database of `connection` (which it only reads) into the backup folder, proves the copy
// sound (integrity check, schema version, tables and row counts), writes its manifest and prunes older
// copies. Nothing when the database has no file (in memory). Every error text begins
// "compat:db_update:backup_failed:".
Result<std::optional<PreMigrationBackup>> backup_before_migration(Connection& connection,
                                                                  std::string_view component,
                                                                  std::uint32_t from_schema,
                                                                  std::uint32_t to_schema);

// The file of the connection's "main" database; nothing for an in-memory or temporary database.
std::optional<std::filesystem::path> db_file_path(const Connection& connection);

// One (name, row count) pair per user table (names not beginning "sqlite_"), in ascending name order.
Result<TableRowCounts> table_row_counts(Connection& connection);

// The component's row of schema_version; nothing when there is none.
Result<std::optional<std::uint32_t>> schema_version_of(Connection& connection, std::string_view component);

// SHA-256 of a file's content as 64 lowercase hexadecimal digits.
Result<std::string> sha256_file(const std::filesystem::path& path);

// Milliseconds since 1970-01-01 UTC; 0 when the clock reads earlier.
u128 now_unix_ms();

// The ordering key of a backup file name: every trailing ".sqlite" removed, the part after the last
// remaining "." (the whole name without one) read as a decimal number, one leading "+" allowed; 0 when
// that part is empty, holds anything else, or does not fit 128 bits.
u128 backup_file_key(std::string_view file_name);

} // namespace tessary::db
