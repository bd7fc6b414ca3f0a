#include "db/progression/history.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "db/queries/club_squads.hpp"
#include "db/transaction.hpp"

namespace tessary::db {

namespace {

// The managed squad: the players marked ours that are still in the save and not staff only (a person with
// a live staff row who is not a player-coach).
const std::string GONE_OR_STAFF_ONLY = "(player.in_save = 0 OR " + queries::is_staff_only_sql("player") + ")";
const std::string SQL_SQUAD = "SELECT uid FROM player WHERE is_ours = 1 AND NOT " + GONE_OR_STAFF_ONLY;
constexpr std::string_view SQL_ENROL_CLUB =
    "INSERT INTO tracked_player (uid, club, since_date_packed) VALUES (?1, 1, "
    "?2) "
    "ON CONFLICT(uid) DO UPDATE SET club = 1, "
    "since_date_packed = COALESCE(tracked_player.since_date_packed, "
    "excluded.since_date_packed)";
const std::string SQL_CLEAR_CLUB =
    "UPDATE tracked_player SET club = 0 WHERE club = 1 AND uid NOT IN (SELECT uid "
    "FROM player WHERE is_ours = 1 AND NOT " +
    GONE_OR_STAFF_ONLY + ")";
constexpr std::string_view SQL_DROP_UNTRACKED = "DELETE FROM tracked_player WHERE club = 0 AND shortlist = 0";
constexpr std::string_view SQL_HAS_HISTORY = "SELECT 1 FROM player_history WHERE uid = ?1 LIMIT 1";
constexpr std::string_view SQL_INSERT_BASELINE =
    "INSERT OR IGNORE INTO player_history (uid, date_packed, ca, pa, "
    "value_native, reputation_world, "
    "reputation_current) SELECT uid, ?2, ca, pa, value_native, "
    "reputation_world, reputation_current FROM player "
    "WHERE uid = ?1";

Result<std::vector<std::int64_t>> squad_uids(Connection& connection) {
    auto statement = TRY(connection.prepare(SQL_SQUAD));
    std::vector<std::int64_t> uids;
    while (TRY(statement.step()))
        uids.push_back(statement.column_int64(0));
    return uids;
}

} // namespace

bool has_history(Connection& connection, std::int64_t uid) {
    auto statement = connection.prepare_cached(SQL_HAS_HISTORY);
    if (!statement || !statement->bind(1, uid)) return false;
    auto row = statement->step();
    return row && *row;
}

VoidResult insert_history_baseline(Connection& connection, std::int64_t uid, std::int64_t date_packed) {
    auto statement = TRY(connection.prepare_cached(SQL_INSERT_BASELINE));
    TRY_VOID(statement.bind_all(uid, date_packed));
    TRY(statement.execute());
    return {};
}

Result<std::uint64_t> sync_progression_history(Connection& connection, const ProgressionCapture& capture,
                                               std::optional<std::int64_t> game_date) {
    if (!game_date) return 0;
    const std::int64_t date = *game_date;

    // The club half of the membership; each statement stands on its own.
    {
        auto squad = TRY(squad_uids(connection));
        auto enrol = TRY(connection.prepare_cached(SQL_ENROL_CLUB));
        for (auto uid : squad) {
            TRY_VOID(enrol.bind_all(uid, date));
            TRY(enrol.execute());
        }
    }
    TRY(connection.execute(SQL_CLEAR_CLUB));
    TRY(connection.execute(SQL_DROP_UNTRACKED));

    // A re-read at the same in-game date records nothing.
    if (capture.prev_game_date && *capture.prev_game_date == date) return 0;

    return in_transaction(connection, [&]() -> Result<std::uint64_t> {
        std::uint64_t written = 0;
        // Enrolment: a squad player gets his baseline at the first read with a new
        // date.
        for (auto uid : TRY(squad_uids(connection))) {
            if (has_history(connection, uid)) continue;
            TRY_VOID(insert_history_baseline(connection, uid, date));
            ++written;
        }
        return written;
    });
}

} // namespace tessary::db
