#include "db/read_mark.hpp"

namespace tessary::db {

namespace {

constexpr std::string_view SQL_MARK_BEGUN =
    "INSERT INTO read_mark (id, begun_at) VALUES (1, ?1) ON CONFLICT(id) DO UPDATE SET begun_at = "
    "excluded.begun_at";
constexpr std::string_view SQL_MARK_FINISHED =
    "UPDATE read_mark SET finished_at = begun_at, begun_at = NULL WHERE id = 1 AND begun_at IS NOT NULL";
constexpr std::string_view SQL_UNFINISHED = "SELECT begun_at FROM read_mark WHERE id = 1";

} // namespace

VoidResult mark_read_begun(Connection& connection, std::int64_t read_at) {
    auto statement = TRY(connection.prepare_cached(SQL_MARK_BEGUN));
    TRY_VOID(statement.bind(1, read_at));
    TRY(statement.execute());
    return {};
}

VoidResult mark_read_finished(Connection& connection) {
    auto statement = TRY(connection.prepare_cached(SQL_MARK_FINISHED));
    TRY(statement.execute());
    return {};
}

std::optional<std::int64_t> unfinished_read(Connection& connection) {
    auto statement = connection.prepare_cached(SQL_UNFINISHED);
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    return statement->column_optional_int64(0);
}

} // namespace tessary::db
