/*
 * Brings a save's schema up to date first and only then reads its data epoch, which decides
 * whether the one-statement repair, built from the column table, runs on the same connection.
 */
#include "db/save_schema.hpp"

#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "db/migrations.hpp"

namespace tessary::db {

namespace {

constexpr std::array<std::string_view, 13> DETAIL_COLUMNS = {
    "gk_xg_prevented", "distance_km",    "errors_to_goals", "pressures_att", "pressures_comp",
    "fouls_drawn",     "op_crosses_att", "op_crosses_comp", "op_key_passes", "shots_outside",
    "goals_outside",   "fk_shots",       "key_tackles",
};

std::string upgrade_statement() {
    std::string sql = "UPDATE player_stats SET ";
    for (std::size_t i = 0; i < DETAIL_COLUMNS.size(); ++i) {
        if (i > 0) sql += ", ";
        // Yields text such as "distance_km = NULLIF(distance_km, 0)", which turns 0 into NULL and
        // keeps other values.
        sql += fmt::format("{0} = NULLIF({0}, 0)", DETAIL_COLUMNS[i]);
    }
    sql += " WHERE minutes > 0 AND distance_km = 0";
    return sql;
}

} // namespace

Result<std::int64_t> upgrade_save_data(Connection& connection) {
    return connection.execute(upgrade_statement());
}

Result<Connection> migrate_save_db(Connection connection) {
    TRY_VOID(run_migrations(connection, SAVE_COMPONENT, SAVE_MIGRATIONS));

    // Stays 0 when the query fails, and COALESCE gives 0 for an empty save_meta, so in both cases
    // the repair is attempted; a stored 11 also runs it, 12 skips it.
    std::int64_t epoch = 0;
    if (auto read = connection.prepare("SELECT COALESCE(MAX(data_epoch), 0) FROM save_meta")) {
        if (auto row = read->step(); row && *row) epoch = read->column_int64(0);
    }
    if (epoch <= CURRENT_DATA_EPOCH - 1) {
        // Outside any transaction; a failure leaves the zeros for the next opening to try again.
        (void)upgrade_save_data(connection);
    }
    return connection;
}

} // namespace tessary::db
