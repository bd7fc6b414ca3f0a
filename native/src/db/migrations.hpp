#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"

// Numbered, append-only schema migrations. Every database records in its table schema_version the last
// migration of its component that it has received; a published migration is never edited, new schema
// only ever arrives as the next number.
namespace tessary::db {

inline constexpr std::string_view GLOBAL_COMPONENT = "global";
inline constexpr std::string_view SAVE_COMPONENT = "save";

struct Migration {
    std::uint32_t version;
    std::string_view sql; // one or more statements
};

// The compiled-in lists, in ascending version order from 1 without gaps: global.sqlite (versions 1 and 2)
// and every per-save database (versions 1 to 79). The texts are the files under src/db/migrations/.
extern const std::span<const Migration> GLOBAL_MIGRATIONS;
extern const std::span<const Migration> SAVE_MIGRATIONS;

// Splits a migration text into its statements: semicolons end statements outside single-quoted strings
// ('' inside a string is an escaped quote), "--" comments run to the end of their line (the line feed
// stays), and each statement is trimmed of white space; empty statements are dropped. Double quotes and
// block comments mean nothing here.
std::vector<std::string> split_migration_sql(std::string_view sql);

// Brings a database to the newest version of its component and gives the version it has afterwards
// (a database a newer program has taken further keeps its higher version). An existing schema that is
// about to change is first copied aside (see backup.hpp); all pending migrations then run in one
// transaction, which commits whole or leaves the database exactly as it was. A statement failing with
// "duplicate column name" counts as already applied.
//
// Errors: the copy's "compat:db_update:backup_failed:..." text when the copy fails;
// "compat:db_update:update_failed:{copy path}" when a migration fails after a copy was taken; SQLite's
// own message otherwise.
Result<std::uint32_t> run_migrations(Connection& connection, std::string_view component,
                                     std::span<const Migration> migrations);

} // namespace tessary::db
