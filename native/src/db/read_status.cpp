#include "db/read_status.hpp"

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/managed_league.hpp"
#include "db/save_meta.hpp"

namespace tessary::db {

namespace {

const std::string& meta_query() {
    static const std::string sql = fmt::format(
        "SELECT save_id, last_read_at, native_count, plugin_count, reader_version, plugin_version, "
        "game_date_packed, last_fast_read_at, prev_read_at, prev_game_date_packed FROM save_meta {}",
        NEWEST_SAVE_META_ROW);
    return sql;
}

const std::string& scope_query() {
    static const std::string sql = fmt::format(
        "WITH meta AS (SELECT manager_uid, managed_club_id, managed_nation_id, reference_league_id "
        "FROM save_meta {}), "
        "club_league AS (SELECT p.native_competition_id AS league_id FROM player p JOIN meta m "
        "ON p.native_club_id = m.managed_club_id WHERE p.native_competition_id IS NOT NULL "
        "GROUP BY p.native_competition_id ORDER BY COUNT(*) DESC LIMIT 1) "
        "SELECT m.manager_uid, m.managed_club_id, c.name, m.managed_nation_id, n.name, "
        "cl.league_id, l.name, l.reputation, m.reference_league_id, rl.name, "
        "CASE WHEN m.managed_club_id IS NOT NULL THEN l.reputation ELSE rl.reputation END "
        "FROM (SELECT 1) AS one "
        "LEFT JOIN meta m ON 1 "
        "LEFT JOIN club c ON c.id = m.managed_club_id "
        "LEFT JOIN nation n ON n.id = m.managed_nation_id "
        "LEFT JOIN club_league cl ON 1 "
        "LEFT JOIN league l ON l.id = cl.league_id "
        "LEFT JOIN league rl ON rl.id = m.reference_league_id",
        NEWEST_SAVE_META_ROW);
    return sql;
}

} // namespace

Result<ReadStatus> read_status(Connection& connection) {
    ReadStatus status;
    {
        auto meta = TRY(connection.prepare_cached(meta_query()));
        if (TRY(meta.step())) {
            status.save_id = TRY(text_column(meta, 0));
            status.last_read_at = TRY(integer_column(meta, 1));
            status.native_count = TRY(integer_column(meta, 2));
            status.plugin_count = TRY(optional_integer_column(meta, 3));
            status.reader_version = TRY(text_column(meta, 4));
            status.plugin_version = TRY(optional_text_column(meta, 5));
            status.game_date_packed = TRY(optional_integer_column(meta, 6));
            status.last_fast_read_at = TRY(optional_integer_column(meta, 7));
            status.prev_read_at = TRY(optional_integer_column(meta, 8));
            status.prev_game_date_packed = TRY(optional_integer_column(meta, 9));
        }
    }
    {
        auto log = TRY(connection.prepare_cached(
            "SELECT read_at, source FROM read_log WHERE source <> 'fast' ORDER BY read_at DESC LIMIT 1"));
        if (TRY(log.step())) {
            status.last_log_at = TRY(integer_column(log, 0));
            status.last_log_source = TRY(text_column(log, 1));
        }
    }
    status.fast_reload_available = saved_fm_process(connection).has_value();
    return status;
}

Result<std::optional<ManagedScope>> human_managed_scope(Connection& connection) {
    ManagedScope scope;
    {
        auto row = TRY(connection.prepare_cached(scope_query()));
        if (!TRY(row.step())) return fail("Query returned no rows");
        scope.human_uid = TRY(optional_integer_column(row, 0)).value_or(0);
        scope.managed_club_id = TRY(optional_integer_column(row, 1));
        scope.managed_club_name = TRY(optional_text_column(row, 2));
        scope.managed_nation_id = TRY(optional_integer_column(row, 3));
        scope.managed_nation_name = TRY(optional_text_column(row, 4));
        scope.managed_league_id = TRY(optional_integer_column(row, 5));
        scope.managed_league_name = TRY(optional_text_column(row, 6));
        scope.managed_league_reputation = TRY(optional_integer_column(row, 7));
        scope.reference_league_id = TRY(optional_integer_column(row, 8));
        scope.reference_league_name = TRY(optional_text_column(row, 9));
        scope.reference_league_reputation = TRY(optional_integer_column(row, 10));
    }
    if (!scope.managed_club_id && !scope.managed_nation_id && scope.human_uid == 0) return std::nullopt;
    LeagueTierNation tier_nation = managed_league_tier_nation(connection);
    scope.managed_league_tier = tier_nation.tier;
    scope.managed_league_nation_id = tier_nation.nation_id;
    scope.roster = manager_roster(connection);
    return scope;
}

} // namespace tessary::db
