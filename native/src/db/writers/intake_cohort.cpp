/*
 * Adds the first sightings with a single INSERT from a SELECT. A recursive walk down
 * parent_club_id from the managed club collects the clubs, its UNION dropping repeats so that a
 * loop of parents still ends; with no managed club stored nothing is added.
 */
#include "db/writers/intake_cohort.hpp"

namespace tessary::db {

namespace {

// sign_date_packed is (year << 17) | (day of year << 8); 0 means unknown.
constexpr std::string_view SQL_STAMP_INTAKE_COHORT =
    "WITH RECURSIVE ours(id) AS ("
    "SELECT managed_club_id FROM save_meta WHERE managed_club_id IS NOT NULL "
    "UNION "
    "SELECT c.id FROM club c JOIN ours o ON c.parent_club_id = o.id"
    ") "
    "INSERT OR IGNORE INTO intake_cohort (uid, club_id, year, first_seen_read_at) "
    "SELECT p.uid, p.native_club_id, "
    "COALESCE(NULLIF(m.sign_date_packed, 0) >> 17, ?2), "
    "?1 "
    "FROM player p LEFT JOIN player_managed m ON m.uid = p.uid "
    "WHERE p.contract_type = 'Youth' AND p.native_club_id IN (SELECT id FROM ours)";

} // namespace

Result<std::int64_t> stamp_intake_cohort(Connection& connection, std::int64_t read_at,
                                         std::optional<std::int64_t> game_year) {
    auto statement = TRY(connection.prepare_cached(SQL_STAMP_INTAKE_COHORT));
    TRY_VOID(statement.bind(1, read_at));
    // Used when the signing date is 0 or missing; otherwise (2024 << 17) | (200 << 8) shifts down
    // to 2024.
    TRY_VOID(statement.bind(2, game_year));
    return statement.execute();
}

} // namespace tessary::db
