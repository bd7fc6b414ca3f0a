/*
 * Makes the shortlist flags in tracked_player match the uid list the page sends. The command holds
 * the save's lock for the whole run, skips the write when the lock gives no connection or the
 * newest save id is not the page's, and passes the list to sync_shortlist_tracking. There the
 * steps run in a fixed order inside one transaction: enrol, clear, then prune.
 */
#include "db/progression/shortlist.hpp"

#include <algorithm>

#include "app/managed_states.hpp"
#include "db/progression/capture.hpp"
#include "db/progression/history.hpp"
#include "db/save_meta.hpp"
#include "db/transaction.hpp"

namespace tessary::db {

namespace {

// A row that already exists keeps its club flag and its start date; COALESCE lets the new date
// fill in only a NULL one.
constexpr std::string_view SQL_ENROL_SHORTLIST =
    "INSERT INTO tracked_player (uid, shortlist, since_date_packed) VALUES (?1, 1, ?2)\n"
    "ON CONFLICT(uid) DO UPDATE SET shortlist = 1,\n"
    "since_date_packed = COALESCE(tracked_player.since_date_packed, excluded.since_date_packed)";
constexpr std::string_view SQL_CLEAR_ALL = "UPDATE tracked_player SET shortlist = 0 WHERE shortlist = 1";
constexpr std::string_view SQL_CLEAR_HEAD =
    "UPDATE tracked_player SET shortlist = 0 WHERE shortlist = 1 AND uid IN (";

// Clears in chunks, so 1,200 uids run as three statements of 500, 500 and 200 marks. An empty span
// runs none, so the IN list always has at least one mark.
VoidResult clear_stale(Connection& connection, std::span<const std::int64_t> stale) {
    for (std::size_t start = 0; start < stale.size(); start += SHORTLIST_CLEAR_BATCH) {
        auto chunk = stale.subspan(start, std::min(SHORTLIST_CLEAR_BATCH, stale.size() - start));
        std::string sql(SQL_CLEAR_HEAD);
        for (std::size_t i = 0; i < chunk.size(); ++i)
            sql += i == 0 ? "?" : ",?";
        sql += ')';
        auto statement = TRY(connection.prepare(sql));
        for (std::size_t i = 0; i < chunk.size(); ++i)
            TRY_VOID(statement.bind_int64(static_cast<int>(i) + 1, chunk[i]));
        TRY_VOID(statement.execute());
    }
    return {};
}

// Both skipped cases return success, so the caller cannot tell them from a completed sync. Without
// a save id the comparison is left out and the list goes to whichever save is open.
VoidResult db_sync_tracked_players(std::vector<std::int64_t> uids, std::optional<std::string> save_id,
                                   app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return {};
    Connection& connection = **guard;
    if (save_id) {
        // A page that still believes another save is open must not write its shortlist into this one.
        auto latest = latest_save_meta(connection);
        if (!latest || *latest != *save_id) return {};
    }
    return sync_shortlist_tracking(connection, uids);
}

} // namespace

Result<std::vector<std::int64_t>> collect_tracked_uids(Connection& connection,
                                                       const std::unordered_set<std::int64_t>& wanted) {
    auto statement = TRY(connection.prepare_cached("SELECT uid FROM tracked_player WHERE shortlist = 1"));
    std::unordered_set<std::int64_t> flagged;
    while (TRY(statement.step()))
        flagged.insert(statement.column_int64(0));
    std::vector<std::int64_t> stale;
    for (std::int64_t uid : flagged) {
        if (!wanted.contains(uid)) stale.push_back(uid);
    }
    return stale;
}

VoidResult sync_shortlist_tracking(Connection& connection, std::span<const std::int64_t> uids) {
    return in_transaction(connection, [&]() -> VoidResult {
        // Read once, so every enrolment and baseline of this run carries the same date. When it is
        // empty, new rows get a NULL start date and no baseline.
        const std::optional<std::int64_t> date = latest_game_date_packed(connection);
        {
            auto enrol = TRY(connection.prepare_cached(SQL_ENROL_SHORTLIST));
            for (std::int64_t uid : uids) {
                TRY_VOID(enrol.bind_all(uid, date));
                TRY_VOID(enrol.execute());
                // A newly listed player's history starts at the save's game date, when it is known.
                if (date && !has_history(connection, uid))
                    TRY_VOID(insert_history_baseline(connection, uid, *date));
            }
        }
        // With nothing wanted every set flag is stale, so one statement replaces the read and the
        // comparison.
        if (uids.empty()) {
            TRY_VOID(connection.execute(SQL_CLEAR_ALL));
        } else {
            const std::unordered_set<std::int64_t> wanted(uids.begin(), uids.end());
            auto stale = TRY(collect_tracked_uids(connection, wanted));
            TRY_VOID(clear_stale(connection, stale));
        }
        // Has to follow the clearing: only then do players just taken off the list have shortlist
        // = 0, and those without the club flag can go.
        TRY_VOID(connection.execute(SQL_DROP_UNTRACKED));
        return {};
    });
}

app::Command sync_tracked_players_command() {
    using app::arg;
    using app::state;
    return app::command<db_sync_tracked_players>(
        "db_sync_tracked_players", app::Mode::Async, arg<std::vector<std::int64_t>>("uids"),
        arg<std::optional<std::string>>("saveId"), state<app::SaveDb>("save"));
}

} // namespace tessary::db
