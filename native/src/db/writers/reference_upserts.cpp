/*
 * Writes one club, league or nation per call through a cached prepared statement. Each statement
 * inserts by id and, when the id is already stored, updates that row in place. The SQL text alone
 * decides whether a NULL overwrites or keeps a stored value. Nations also get four flags that are
 * worked out from the name just before binding.
 */
#include "db/writers/reference_upserts.hpp"

#include <string_view>

#include "eu/eu_status.hpp"

namespace tessary::db {

namespace {

// A plain excluded value overwrites even when it is NULL, so a caller must fill in each field it
// wants kept.
constexpr std::string_view SQL_UPSERT_CLUB =
    "INSERT INTO club (id, name, short_name, parent_club_id, league_id, nation_id, reputation) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
    "ON CONFLICT(id) DO UPDATE SET name=excluded.name, short_name=excluded.short_name, "
    "parent_club_id=excluded.parent_club_id, league_id=excluded.league_id, nation_id=excluded.nation_id, "
    "reputation=excluded.reputation";

// COALESCE takes the first value that is not NULL: a stored tier of 2 survives an incoming NULL
// but gives way to an incoming 1.
constexpr std::string_view SQL_UPSERT_LEAGUE =
    "INSERT INTO league (id, name, tier, nation_id, reputation) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(id) DO UPDATE SET name=excluded.name, tier=COALESCE(excluded.tier, league.tier), "
    "nation_id=excluded.nation_id, reputation=COALESCE(excluded.reputation, league.reputation)";

// The flags need no COALESCE because they are computed anew on each call and so are never NULL.
constexpr std::string_view SQL_UPSERT_NATION =
    "INSERT INTO nation (id, name, code3, adjective, short_name, is_eu_member, is_eea_extra, is_swiss_style, "
    "counts_as_eu_default) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
    "ON CONFLICT(id) DO UPDATE SET name=excluded.name, code3=COALESCE(excluded.code3, nation.code3), "
    "adjective=COALESCE(excluded.adjective, nation.adjective), "
    "short_name=COALESCE(excluded.short_name, nation.short_name), is_eu_member=excluded.is_eu_member, "
    "is_eea_extra=excluded.is_eea_extra, is_swiss_style=excluded.is_swiss_style, "
    "counts_as_eu_default=excluded.counts_as_eu_default";

// Gives the 0 or 1 that the flag columns hold.
std::int64_t flag(bool value) {
    return value ? 1 : 0;
}

} // namespace

Result<std::int64_t> upsert_club(Connection& connection, const ClubRow& row) {
    auto statement = TRY(connection.prepare_cached(SQL_UPSERT_CLUB));
    TRY_VOID(statement.bind_all(row.id, row.name, row.short_name, row.parent_club_id, row.league_id,
                                row.nation_id, row.reputation));
    return statement.execute();
}

Result<std::int64_t> upsert_league(Connection& connection, const LeagueRow& row) {
    auto statement = TRY(connection.prepare_cached(SQL_UPSERT_LEAGUE));
    TRY_VOID(statement.bind_all(row.id, row.name, row.tier, row.nation_id, row.reputation));
    return statement.execute();
}

Result<std::int64_t> upsert_nation(Connection& connection, const NationRow& row) {
    // The flags depend on the name alone, so a changed name can change them even when the id stays
    // the same.
    const eu::EuStatus eu = eu::eu_nation_status(row.name);
    auto statement = TRY(connection.prepare_cached(SQL_UPSERT_NATION));
    TRY_VOID(statement.bind_all(row.id, row.name, row.code3, row.adjective, row.short_name,
                                flag(eu.is_eu_member), flag(eu.is_eea_extra), flag(eu.is_swiss_style),
                                flag(eu.counts_as_eu_default)));
    return statement.execute();
}

} // namespace tessary::db
