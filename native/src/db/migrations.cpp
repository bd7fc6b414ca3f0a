/*
 * Brings one component's tables up to the highest version in its migration list. `run_migrations`
 * locks the database file, reads the stored version, has a copy made if an existing schema is
 * about to change, and hands over to `apply_pending`. That applies the missing versions in a
 * single transaction, running each migration statement by statement as cut up by
 * `split_migration_sql`. Components have separate rows in `schema_version`, so their version
 * numbers are independent.
 */
#include "db/migrations.hpp"

#include <algorithm>
#include <optional>

#include "db/backup.hpp"
#include "db/file_lock.hpp"
#include "db/log_targets.hpp"
#include "db/transaction.hpp"
#include "db/utf8.hpp"
#include "logging/log.hpp"

namespace tessary::db {

namespace {

// Blank pieces, such as the rest after a final semicolon, are dropped. `current` is emptied either
// way, ready for the next statement.
void push_statement(std::vector<std::string>& statements, std::string& current) {
    auto trimmed = utf8::trim_white_space(current);
    if (!trimmed.empty()) statements.emplace_back(trimmed);
    current.clear();
}

Result<std::uint32_t> read_version(Connection& connection, std::string_view component) {
    auto statement = TRY(connection.prepare("SELECT version FROM schema_version WHERE component = ?1"));
    TRY_VOID(statement.bind(1, component));
    // No row means the component has never been migrated and counts as version 0.
    if (!TRY(statement.step())) return 0u;
    std::int64_t version = statement.column_int64(0);
    if (version < 0 || version > UINT32_MAX) {
        return fail(fmt::format("schema version {} of component {} is out of range", version, component));
    }
    return static_cast<std::uint32_t>(version);
}

// Steps 5 to 7 of a run: every pending migration and its version row in one transaction.
Result<std::uint32_t> apply_pending(Connection& connection, std::string_view component,
                                    std::span<const Migration> migrations, std::uint32_t from) {
    return in_transaction(connection, [&]() -> Result<std::uint32_t> {
        std::uint32_t version = from;
        for (const Migration& migration : migrations) {
            // Compared with `from`, not with the running version, so a repeated or misplaced entry
            // above `from` is not skipped but reaches the check below. From version 3, a list of 4
            // and 6 applies 4, then fails because 5 was expected, and 4 is undone with it.
            if (migration.version <= from) continue;
            if (migration.version != version + 1) {
                return fail(fmt::format("migrate({}): v{} does not follow v{}: the migration list has a gap "
                                        "or is out of order",
                                        component, migration.version, version));
            }
            // Statements run one at a time so that a column that already exists skips only its own
            // statement and the rest of the migration still runs.
            for (const std::string& sql : split_migration_sql(migration.sql)) {
                auto applied = connection.execute_batch(sql);
                if (applied) continue;
                // SQLite reports a duplicate column with its general error code, so the message
                // text is what tells it from other failures.
                if (applied.error().find("duplicate column name") == std::string::npos) {
                    return std::unexpected(std::move(applied).error());
                }
                // A column added by an earlier, interrupted or repeated run is simply kept.
                log::debug(MIGRATIONS_LOG_TARGET, "migrate({}): v{} statement already applied ({})",
                           component, migration.version, applied.error());
            }
            // The first migration of a component inserts its row and later ones update it. The row
            // belongs to the same transaction as the schema change, so the two cannot drift apart.
            auto record = TRY(
                connection.prepare_cached("INSERT INTO schema_version (component, version) VALUES (?1, ?2) "
                                          "ON CONFLICT(component) DO UPDATE SET version = excluded.version"));
            TRY_VOID(record.bind_all(component, migration.version));
            TRY_VOID(record.execute());
            version = migration.version;
        }
        return version;
    });
}

} // namespace

// Cuts the text at semicolons outside string literals and drops `--` comments. Only single quotes
// and `--` are recognised, so a migration must not contain a trigger body or a block comment with
// a semicolon in it.
std::vector<std::string> split_migration_sql(std::string_view sql) {
    std::vector<std::string> statements;
    std::string current;
    bool in_string = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (in_string) {
            current.push_back(c);
            if (c == '\'') {
                // A doubled quote is an escaped one and does not end the literal: 'it''s; here'
                // stays in one piece, semicolon included.
                if (i + 1 < sql.size() && sql[i + 1] == '\'') {
                    current.push_back('\'');
                    ++i;
                } else {
                    in_string = false;
                }
            }
            continue;
        }
        if (c == '\'') {
            in_string = true;
            current.push_back(c);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            std::size_t line_end = sql.find('\n', i);
            // A comment on the last line without a line feed ends the text; what was collected
            // before it is still pushed after the loop.
            if (line_end == std::string_view::npos) break;
            // The loop's increment then lands on the line feed, which is kept so that the words
            // before and after the comment stay apart.
            i = line_end - 1; // the line feed itself stays
        } else if (c == ';') {
            push_statement(statements, current);
        } else {
            current.push_back(c);
        }
    }
    // The last statement needs no closing semicolon.
    push_statement(statements, current);
    return statements;
}

Result<std::uint32_t> run_migrations(Connection& connection, std::string_view component,
                                     std::span<const Migration> migrations) {
    // The version read, the copy and the update see the file alone: another connection of this program
    // updating the same file waits here and then finds it up to date.
    std::optional<DatabaseFileLock> exclusive;
    // A connection without a file path goes on without the lock. Otherwise the lock is held until
    // this function returns, past the copy and the update.
    if (auto path = db_file_path(connection)) exclusive.emplace(*path);

    TRY_VOID(connection.execute_batch("CREATE TABLE IF NOT EXISTS schema_version ("
                                      "component TEXT PRIMARY KEY, version INTEGER NOT NULL)"));
    std::uint32_t current = TRY(read_version(connection, component));
    std::uint32_t target = 0;
    // The maximum is taken instead of the last entry, since the list's order is checked only while
    // applying. An empty list leaves the target at 0, so nothing is copied or applied.
    for (const Migration& migration : migrations)
        target = std::max(target, migration.version);

    std::optional<PreMigrationBackup> backup;
    // Version 0 has no earlier schema to preserve, and a version at or above the target has
    // nothing pending. Stored version 3 with a target of 5 is copied first, and if the copy fails
    // no migration runs.
    if (current > 0 && current < target) {
        backup = TRY(backup_before_migration(connection, component, current, target));
    }

    auto applied = apply_pending(connection, component, migrations, current);
    // Without a copy the migration's own error is returned. With one, the caller gets a key ending
    // in the copy's path, and the cause goes to the log.
    if (applied || !backup) return applied;
    log::error(MIGRATIONS_LOG_TARGET, "migrate({}): v{} -> v{} failed and was rolled back: {}", component,
               current, target, applied.error());
    return fail(fmt::format("compat:db_update:update_failed:{}", backup->path.string()));
}

} // namespace tessary::db
