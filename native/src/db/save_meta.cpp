#include "db/save_meta.hpp"

#include <fmt/format.h>

#include "db/transaction.hpp"

namespace tessary::db {

namespace {

std::string newest_row_query(std::string_view select) {
    return fmt::format("{}{}", select, NEWEST_SAVE_META_ROW);
}

VoidResult run_update(Connection& connection, std::string_view sql, auto... args) {
    auto statement = TRY(connection.prepare_cached(sql));
    TRY_VOID(statement.bind_all(args...));
    TRY_VOID(statement.execute());
    return {};
}

VoidResult set_binding(Connection& connection, std::string_view column, std::optional<std::int64_t> id,
                       std::string_view source) {
    if (source == SOURCE_USER) {
        return run_update(
            connection,
            fmt::format("UPDATE save_meta SET managed_{0}_id = ?1, managed_{0}_source = 'user'", column), id);
    }
    return run_update(connection,
                      fmt::format("UPDATE save_meta SET managed_{0}_id = ?1, managed_{0}_source = 'binding' "
                                  "WHERE managed_{0}_source IS NULL OR managed_{0}_source = 'binding'",
                                  column),
                      id);
}

constexpr std::string_view UPSERT_SQL =
    "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count, "
    "plugin_count, reader_version, plugin_version, game_date_packed) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
    "ON CONFLICT(save_id) DO UPDATE SET "
    "manager_uid = excluded.manager_uid, "
    "save_year = excluded.save_year, "
    "fm_version = excluded.fm_version, "
    "prev_read_at = CASE WHEN excluded.last_read_at > save_meta.last_read_at "
    "THEN save_meta.last_read_at ELSE save_meta.prev_read_at END, "
    "prev_game_date_packed = CASE WHEN excluded.last_read_at > save_meta.last_read_at "
    "AND excluded.game_date_packed IS NOT NULL AND save_meta.game_date_packed IS NOT NULL "
    "AND excluded.game_date_packed <> save_meta.game_date_packed "
    "THEN save_meta.game_date_packed ELSE save_meta.prev_game_date_packed END, "
    "last_read_at = excluded.last_read_at, "
    "native_count = excluded.native_count, "
    "plugin_count = excluded.plugin_count, "
    "reader_version = excluded.reader_version, "
    "plugin_version = excluded.plugin_version, "
    "game_date_packed = COALESCE(excluded.game_date_packed, save_meta.game_date_packed)";

} // namespace

std::optional<std::string> latest_save_meta(Connection& connection) {
    auto statement = connection.prepare_cached(newest_row_query("SELECT save_id FROM save_meta "));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != ColumnType::Text) return std::nullopt;
    return statement->column_text(0);
}

std::int64_t data_epoch(Connection& connection) {
    auto statement = connection.prepare_cached("SELECT COALESCE(MAX(data_epoch), 0) FROM save_meta");
    if (!statement) return 0;
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != ColumnType::Integer) return 0;
    return statement->column_int64(0);
}

std::optional<FmProcess> saved_fm_process(Connection& connection) {
    auto statement =
        connection.prepare_cached(newest_row_query("SELECT fm_pid, fm_started_at FROM save_meta "));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    if (statement->column_type(0) != ColumnType::Integer || statement->column_type(1) != ColumnType::Integer)
        return std::nullopt;
    return FmProcess{statement->column_int64(0), statement->column_int64(1)};
}

Result<ScoutMetaRow> read_scout_meta_row(Connection& connection) {
    auto statement = TRY(connection.prepare_cached(
        "SELECT populated, player_count, populated_at FROM scout_meta WHERE id = 1"));
    if (!TRY(statement.step())) return fail("Query returned no rows");
    return ScoutMetaRow{statement.column_int64(0) != 0, statement.column_int64(1),
                        statement.column_optional_text(2)};
}

VoidResult set_data_epoch(Connection& connection, std::int64_t epoch) {
    return run_update(connection, "UPDATE save_meta SET data_epoch = ?1", epoch);
}

VoidResult set_fm_process(Connection& connection, std::int64_t pid, std::int64_t started_at) {
    return run_update(connection, "UPDATE save_meta SET fm_pid = ?1, fm_started_at = ?2", pid, started_at);
}

VoidResult set_last_fast_read_at(Connection& connection, std::int64_t stamp) {
    return run_update(connection, "UPDATE save_meta SET last_fast_read_at = ?1", stamp);
}

VoidResult set_managed_club_binding(Connection& connection, std::optional<std::int64_t> club_id,
                                    std::string_view source) {
    return set_binding(connection, "club", club_id, source);
}

VoidResult set_managed_nation_binding(Connection& connection, std::optional<std::int64_t> nation_id,
                                      std::string_view source) {
    return set_binding(connection, "nation", nation_id, source);
}

VoidResult record_save_meta(Connection& connection, const SaveMetaRecord& record) {
    return in_transaction(connection, [&]() -> VoidResult {
        TRY_VOID(run_update(connection,
                            newest_row_query("DELETE FROM save_meta WHERE rowid NOT IN (SELECT rowid FROM "
                                             "save_meta ")
                                .append(")")));
        TRY_VOID(
            run_update(connection, "UPDATE save_meta SET save_id = ?1 WHERE save_id <> ?1", record.save_id));
        return run_update(connection, UPSERT_SQL, record.save_id, record.manager_uid, record.save_year,
                          record.fm_version, record.last_read_at, record.native_count, record.plugin_count,
                          record.reader_version, record.plugin_version, record.game_date_packed);
    });
}

} // namespace tessary::db
