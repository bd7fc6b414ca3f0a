/*
 * Writes the log row of a finished read; the overload without a time takes the current one and
 * hands over to the other, which does the insert.
 */
#include "reader/ingest/read_log.hpp"

namespace tessary::ingest {

std::int64_t unix_millis(std::chrono::system_clock::time_point time) {
    auto since_epoch = time.time_since_epoch();
    // Without this check a time before 1970 would give a negative stamp.
    if (since_epoch.count() < 0) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}

VoidResult log_read(db::Connection& connection, std::string_view source, std::uint64_t players_touched,
                    std::uint64_t duration_ms) {
    return log_read(connection, source, players_touched, duration_ms, std::chrono::system_clock::now());
}

VoidResult log_read(db::Connection& connection, std::string_view source, std::uint64_t players_touched,
                    std::uint64_t duration_ms, std::chrono::system_clock::time_point now) {
    auto statement = TRY(connection.prepare_cached("INSERT OR REPLACE INTO read_log (read_at, source, "
                                                   "players_touched, duration_ms) VALUES (?1, ?2, ?3, ?4)"));
    // Bound in the order of the column list, with the stamp first.
    TRY_VOID(statement.bind_all(unix_millis(now), source, players_touched, duration_ms));
    TRY_VOID(statement.execute());
    return {};
}

} // namespace tessary::ingest
