/*
 * Turns the scouting stamp into a status value and JSON, and holds the checks callers run before
 * using the save slot: the lock first, then the connection.
 */
#include "scout/status.hpp"

#include "db/save_meta.hpp"

namespace tessary::scout {

Result<ScoutStatus> read_scout_meta(db::Connection& connection) {
    auto row = TRY(db::read_scout_meta_row(connection));
    // A stored -1 comes out as 4294967295, and 4294967296 as 0.
    return ScoutStatus{row.populated,
                       static_cast<std::uint32_t>(static_cast<std::uint64_t>(row.player_count)),
                       std::move(row.populated_at)};
}

Result<ScoutStatus> read_scout_status(app::SaveDb& save_db) {
    auto guard = TRY(save_lock_error(save_db.lock()));
    if (!*guard) return ScoutStatus{};
    auto status = read_scout_meta(**guard);
    // The error is recognised by its exact text; other errors reach the caller.
    if (!status && status.error() == NO_ROWS) return ScoutStatus{};
    return status;
}

json::Value scout_status_json(const ScoutStatus& status) {
    json::Value out = json::Value::object();
    out["populated"] = status.populated;
    out["count"] = status.count;
    out["populated_at"] = status.populated_at ? json::Value(*status.populated_at) : json::Value(nullptr);
    return out;
}

Result<db::Connection*> no_save_loaded_error(std::optional<db::Connection>& slot) {
    if (!slot) return fail(std::string(NO_SAVE_LOADED));
    // Borrowed from the slot: use it only while the guard is held.
    return &*slot;
}

Result<app::SaveDb::Guard> save_lock_error(Result<app::SaveDb::Guard> locked) {
    // The managed state already answers a poisoned lock with its one text and releases the guard.
    return locked;
}

} // namespace tessary::scout
