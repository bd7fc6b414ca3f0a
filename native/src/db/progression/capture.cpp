/*
 * Copies the tracked players' stored state into memory, so that it can still be compared once the
 * rows have been overwritten. The history sync calls the same two read functions again afterwards,
 * so old and new values come from identical queries. The snapshot must therefore be taken before
 * the first write.
 */
#include "db/progression/capture.hpp"

#include <fmt/format.h>

#include "db/save_meta.hpp"

namespace tessary::db {

// The history sync takes a missing date for a first read: it neither rewinds nor skips a repeated
// date.
std::optional<std::int64_t> latest_game_date_packed(Connection& connection) {
    auto statement =
        connection.prepare(fmt::format("SELECT game_date_packed FROM save_meta {}", NEWEST_SAVE_META_ROW));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    return statement->column_optional_int64(0);
}

Result<std::unordered_map<std::int64_t, TrackedValues>> read_tracked_values(Connection& connection) {
    auto statement = TRY(
        connection.prepare_cached("SELECT uid, ca, pa, value_native, reputation_world, reputation_current "
                                  "FROM player WHERE uid IN (SELECT uid FROM tracked_player)"));
    std::unordered_map<std::int64_t, TrackedValues> values;
    while (TRY(statement.step())) {
        // Filled by position: the SELECT order must match the field order of TrackedValues, and as
        // all five share a type, the compiler would not notice a swap.
        values[statement.column_int64(0)] = TrackedValues{
            statement.column_optional_int64(1), statement.column_optional_int64(2),
            statement.column_optional_int64(3), statement.column_optional_int64(4),
            statement.column_optional_int64(5),
        };
    }
    return values;
}

Result<std::vector<TrackedAttribute>> read_tracked_attributes(Connection& connection) {
    auto statement = TRY(connection.prepare_cached("SELECT uid, attr_key, true_value FROM player_attribute "
                                                   "WHERE uid IN (SELECT uid FROM tracked_player)"));
    std::vector<TrackedAttribute> rows;
    while (TRY(statement.step()))
        rows.push_back({statement.column_int64(0), statement.column_text(1), statement.column_int64(2)});
    return rows;
}

// A tracked player without a player row appears in tracked_uids but not in values_by_uid, so the
// sync finds no old values to compare for him.
Result<ProgressionCapture> snapshot_tracked_players(Connection& connection) {
    ProgressionCapture capture;
    capture.prev_game_date = latest_game_date_packed(connection);
    {
        auto statement = TRY(connection.prepare("SELECT uid FROM tracked_player"));
        while (TRY(statement.step()))
            capture.tracked_uids.insert(statement.column_int64(0));
    }
    capture.values_by_uid = TRY(read_tracked_values(connection));
    for (auto& row : TRY(read_tracked_attributes(connection)))
        capture.attrs_by_key[{row.uid, std::move(row.attr_key)}] = row.true_value;
    return capture;
}

} // namespace tessary::db
