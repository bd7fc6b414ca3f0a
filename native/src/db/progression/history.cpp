#include "db/progression/history.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "db/queries/staff_only.hpp"
#include "db/transaction.hpp"

namespace tessary::db {

namespace {

// The managed squad: the players marked ours that are still in the save and not staff only (a person with
// a live staff row who is not a player-coach).
const std::string SQL_SQUAD =
    "SELECT uid FROM player WHERE is_ours = 1 AND NOT " + queries::gone_or_staff_only_sql("player");
constexpr std::string_view SQL_ENROL_CLUB =
    "INSERT INTO tracked_player (uid, club, since_date_packed) VALUES (?1, 1, ?2)\n"
    "ON CONFLICT(uid) DO UPDATE SET club = 1,\n"
    "since_date_packed = COALESCE(tracked_player.since_date_packed, excluded.since_date_packed)";
const std::string SQL_CLEAR_CLUB =
    "UPDATE tracked_player SET club = 0 WHERE club = 1 AND uid NOT IN (" + SQL_SQUAD + ")";

constexpr std::string_view SQL_REWIND_PLAYER_HISTORY = "DELETE FROM player_history WHERE date_packed > ?1";
constexpr std::string_view SQL_REWIND_ATTR_HISTORY = "DELETE FROM attr_history  WHERE date_packed > ?1";
constexpr std::string_view SQL_REWIND_SINCE =
    "UPDATE tracked_player SET since_date_packed = ?1 WHERE since_date_packed > ?1";
constexpr std::string_view SQL_TRACKED_UIDS = "SELECT uid FROM tracked_player";

constexpr std::string_view SQL_HAS_HISTORY = "SELECT 1 FROM player_history WHERE uid = ?1 LIMIT 1";
constexpr std::string_view SQL_INSERT_BASELINE =
    "INSERT OR IGNORE INTO player_history (uid, date_packed, ca, pa, value_native, reputation_world, "
    "reputation_current)\n"
    "SELECT uid, ?2, ca, pa, value_native, reputation_world, reputation_current FROM player WHERE uid = ?1";
constexpr std::string_view SQL_IS_TRACKED = "SELECT 1 FROM tracked_player WHERE uid = ?1";
constexpr std::string_view SQL_VALUES_CHANGED =
    "INSERT OR REPLACE INTO player_history (uid, date_packed, ca, pa, value_native, reputation_world, "
    "reputation_current)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr std::string_view SQL_ATTRIBUTE_CHANGED =
    "INSERT OR REPLACE INTO attr_history (uid, date_packed, attr_key, old_value, new_value)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";

Result<std::vector<std::int64_t>> uids_of(Connection& connection, std::string_view sql) {
    auto statement = TRY(connection.prepare(sql));
    std::vector<std::int64_t> uids;
    while (TRY(statement.step()))
        uids.push_back(statement.column_int64(0));
    return uids;
}

// A baseline for each player of the list who has no history yet; gives the statements run.
Result<std::uint64_t> baselines_for(Connection& connection, const std::vector<std::int64_t>& uids,
                                    std::int64_t date) {
    std::uint64_t written = 0;
    for (auto uid : uids) {
        if (has_history(connection, uid)) continue;
        TRY_VOID(insert_history_baseline(connection, uid, date));
        ++written;
    }
    return written;
}

// Drops the history an older read cannot have seen and re-bases whoever it left without any.
Result<std::uint64_t> rewind_to(Connection& connection, std::int64_t date) {
    TRY(connection.execute(SQL_REWIND_PLAYER_HISTORY, date));
    TRY(connection.execute(SQL_REWIND_ATTR_HISTORY, date));
    TRY(connection.execute(SQL_REWIND_SINCE, date));
    return baselines_for(connection, TRY(uids_of(connection, SQL_TRACKED_UIDS)), date);
}

using CurrentAttributes = std::unordered_map<std::int64_t, std::vector<std::pair<std::string, std::int64_t>>>;

// One change row per tracked player whose five values moved, one per attribute that moved; gives the
// statements run.
Result<std::uint64_t> write_changes(Connection& connection, const ProgressionCapture& capture,
                                    const std::unordered_set<std::int64_t>& squad, std::int64_t date) {
    const auto values_now = TRY(read_tracked_values(connection));
    CurrentAttributes attributes_now;
    for (auto& row : TRY(read_tracked_attributes(connection)))
        attributes_now[row.uid].emplace_back(std::move(row.attr_key), row.true_value);

    std::uint64_t written = 0;
    UidAttrKey key;
    for (auto uid : capture.tracked_uids) {
        // A player who left the squad and is on no shortlist is compared no more.
        if (!squad.contains(uid) && !is_tracked(connection, uid)) continue;

        auto before = capture.values_by_uid.find(uid);
        auto after = values_now.find(uid);
        if (before != capture.values_by_uid.end() && after != values_now.end() &&
            before->second != after->second) {
            const TrackedValues& now = after->second;
            auto statement = TRY(connection.prepare_cached(SQL_VALUES_CHANGED));
            TRY_VOID(statement.bind_all(uid, date, now.ca, now.pa, now.value_native, now.reputation_world,
                                        now.reputation_current));
            TRY(statement.execute());
            ++written;
        }

        auto attributes = attributes_now.find(uid);
        if (attributes == attributes_now.end()) continue;
        key.uid = uid;
        for (const auto& [attr_key, new_value] : attributes->second) {
            key.attr_key = attr_key;
            auto old = capture.attrs_by_key.find(key);
            if (old == capture.attrs_by_key.end() || old->second == new_value) continue;
            auto statement = TRY(connection.prepare_cached(SQL_ATTRIBUTE_CHANGED));
            TRY_VOID(statement.bind_all(uid, date, attr_key, old->second, new_value));
            TRY(statement.execute());
            ++written;
        }
    }
    return written;
}

} // namespace

bool has_history(Connection& connection, std::int64_t uid) {
    auto statement = connection.prepare_cached(SQL_HAS_HISTORY);
    if (!statement || !statement->bind(1, uid)) return false;
    auto row = statement->step();
    return row && *row;
}

bool is_tracked(Connection& connection, std::int64_t uid) {
    auto statement = connection.prepare_cached(SQL_IS_TRACKED);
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

    // The club half of the membership, outside the history's transaction: each statement stands on its own.
    {
        auto squad = TRY(uids_of(connection, SQL_SQUAD));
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

    // The history of a read is all or nothing.
    return in_transaction(connection, [&]() -> Result<std::uint64_t> {
        std::uint64_t written = 0;
        // An older state of the career than the previous read: what came after it never happened.
        if (capture.prev_game_date && date < *capture.prev_game_date)
            written += TRY(rewind_to(connection, date));

        // Enrolment: a squad player gets his baseline at the first read with a new date.
        const auto squad_list = TRY(uids_of(connection, SQL_SQUAD));
        written += TRY(baselines_for(connection, squad_list, date));
        const std::unordered_set<std::int64_t> squad(squad_list.begin(), squad_list.end());

        written += TRY(write_changes(connection, capture, squad, date));
        return written;
    });
}

} // namespace tessary::db
