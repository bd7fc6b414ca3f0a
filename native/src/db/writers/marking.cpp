/*
 * Sets the three player flags with set-based UPDATE statements run after the rows of a read are
 * stored. mark_in_save first weighs the read against the largest one logged, then loads its uids
 * into a temporary table and compares every player with it. mark_ours clears its flag everywhere
 * before setting it by club and by nation, inside a savepoint, while mark_human touches a single
 * row and opens no transaction.
 */
#include "db/writers/marking.hpp"

#include "db/log_targets.hpp"
#include "db/transaction.hpp"
#include "logging/log.hpp"

namespace tessary::db {

namespace {

constexpr std::string_view SQL_LARGEST_NATIVE_READ =
    "SELECT MAX(players_touched) FROM read_log WHERE source = 'native'";
// The temporary table belongs to the connection and outlives the call, so a later call finds it
// there and has to empty it before filling it.
constexpr std::string_view SQL_CREATE_LIVE_UID =
    "CREATE TEMP TABLE IF NOT EXISTS live_uid (uid INTEGER PRIMARY KEY)";
constexpr std::string_view SQL_CLEAR_LIVE_UID = "DELETE FROM live_uid";
constexpr std::string_view SQL_INSERT_LIVE_UID = "INSERT OR IGNORE INTO live_uid (uid) VALUES (?1)";
// The WHERE clause passes over players whose flag is already right, which saves the writes and
// makes the row count the number of changes.
constexpr std::string_view SQL_MARK_IN_SAVE =
    "UPDATE player SET in_save = (uid IN (SELECT uid FROM live_uid)) "
    "WHERE in_save <> (uid IN (SELECT uid FROM live_uid))";

constexpr std::string_view SQL_RESET_OURS = "UPDATE player SET is_ours = 0";
// The club in player_managed is consulted only when native_club_id is NULL. The UNION drops club
// ids already found, so the walk ends even if clubs name each other as parent.
constexpr std::string_view SQL_MARK_OURS_BY_CLUB =
    "WITH RECURSIVE ours(id) AS ("
    "SELECT ?1 "
    "UNION "
    "SELECT c.id FROM club c JOIN ours o ON c.parent_club_id = o.id"
    ") "
    "UPDATE player SET is_ours = 1 "
    "WHERE COALESCE(native_club_id, "
    "(SELECT m.managed_club_id FROM player_managed m WHERE m.uid = player.uid)) IN (SELECT id FROM ours) "
    "OR contract_owning_club_id IN (SELECT id FROM ours)";
constexpr std::string_view SQL_MARK_OURS_BY_NATION =
    "UPDATE player SET is_ours = 1 WHERE native_nation_id = ?1";

constexpr std::string_view SQL_MARK_HUMAN = "UPDATE player SET is_human = 1 WHERE uid = ?1";

// The largest players_touched of an earlier full read; a failing query counts as no earlier read.
std::optional<std::int64_t> largest_native_read(Connection& connection) {
    auto statement = connection.prepare_cached(SQL_LARGEST_NATIVE_READ);
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    // MAX over no rows still yields one row, holding NULL, so a save without an earlier full read
    // comes through here.
    return statement->column_optional_int64(0);
}

} // namespace

Result<std::int64_t> mark_in_save(Connection& connection, std::span<const std::int64_t> uids) {
    const auto count = static_cast<std::int64_t>(uids.size());
    if (auto largest = largest_native_read(connection); largest && *largest > 0) {
        // Cross-multiplied to stay in whole numbers: after a largest read of 50000 players, 44999
        // is refused (4499900 < 4500000) and 45000 is accepted.
        if (count * 100 < *largest * IN_SAVE_THRESHOLD_PCT) {
            log::warn(WRITERS_LOG_TARGET,
                      "in_save: refusing to mark — this read returned {} players vs {} previously (< {}%); "
                      "a truncated scan must not evict the world",
                      count, *largest, IN_SAVE_THRESHOLD_PCT);
            return 0;
        }
    }
    // Reached with no uids only when no earlier read gave a size to compare with; going on would
    // set in_save to 0 for every player.
    if (uids.empty()) return 0;
    return in_transaction(connection, [&]() -> Result<std::int64_t> {
        TRY_VOID(connection.execute_batch(SQL_CREATE_LIVE_UID));
        TRY_VOID(connection.execute_batch(SQL_CLEAR_LIVE_UID));
        auto insert = TRY(connection.prepare_cached(SQL_INSERT_LIVE_UID));
        for (std::int64_t uid : uids) {
            TRY_VOID(insert.bind(1, uid));
            TRY(insert.execute());
            // SQLite rejects new bindings on a statement that has been stepped and not reset, and
            // this one is used again for the next uid.
            insert.reset();
        }
        auto mark = TRY(connection.prepare_cached(SQL_MARK_IN_SAVE));
        return mark.execute();
    });
}

Result<std::int64_t> mark_ours(Connection& connection, std::optional<std::int64_t> managed_club_id,
                               std::optional<std::int64_t> managed_nation_id) {
    return in_savepoint(connection, "mark_ours", [&]() -> Result<std::int64_t> {
        // Clearing first drops players who have left the club tree or the nation. With neither id
        // given this is the only step, and the answer is 0.
        auto reset = TRY(connection.prepare_cached(SQL_RESET_OURS));
        TRY(reset.execute());
        std::int64_t marked = 0;
        if (managed_club_id) {
            auto by_club = TRY(connection.prepare_cached(SQL_MARK_OURS_BY_CLUB));
            TRY_VOID(by_club.bind(1, *managed_club_id));
            marked += TRY(by_club.execute());
        }
        if (managed_nation_id) {
            auto by_nation = TRY(connection.prepare_cached(SQL_MARK_OURS_BY_NATION));
            TRY_VOID(by_nation.bind(1, *managed_nation_id));
            marked += TRY(by_nation.execute());
        }
        return marked;
    });
}

Result<std::int64_t> mark_human(Connection& connection, std::int64_t uid) {
    auto statement = TRY(connection.prepare_cached(SQL_MARK_HUMAN));
    TRY_VOID(statement.bind(1, uid));
    return statement.execute();
}

} // namespace tessary::db
