/*
 * Picks the newest save_meta row and turns it into the key that stored verdicts are compared with,
 * giving up at the first column of an unexpected type.
 */
#include "interest27/read_key.hpp"

#include <string>

namespace tessary::interest27 {

namespace {

constexpr std::string_view FM27_SAVE_PREFIX = "fm27_";

// COALESCE keeps a null read time from making the two-argument MAX null: 500 and null give 500.
constexpr std::string_view READ_KEY_SQL =
    "SELECT save_id, MAX(COALESCE(last_read_at, 0), COALESCE(last_fast_read_at, 0)), game_date_packed, "
    "managed_club_id FROM save_meta ORDER BY last_read_at DESC, rowid DESC LIMIT 1";

} // namespace

std::optional<ReadKey> current_read_key(db::Connection& connection) {
    auto statement = connection.prepare_cached(READ_KEY_SQL);
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    if (statement->column_type(0) != db::ColumnType::Text) return std::nullopt;
    if (!statement->column_text(0).starts_with(FM27_SAVE_PREFIX)) return std::nullopt;
    // A null date or club is not an Integer, so it ends here instead of being read as 0.
    for (int column = 1; column <= 3; ++column) {
        if (statement->column_type(column) != db::ColumnType::Integer) return std::nullopt;
    }
    return ReadKey{statement->column_int64(1), statement->column_int64(2), statement->column_int64(3)};
}

} // namespace tessary::interest27
