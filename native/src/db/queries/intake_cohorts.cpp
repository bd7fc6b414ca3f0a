#include "db/queries/intake_cohorts.hpp"

#include <string_view>

#include "db/column_values.hpp"

namespace tessary::db::queries {

namespace {

// The club family is every managed club recorded and, to any depth, the clubs below it; UNION stops a
// cycle of parent links. Where a player is now decides whether he is still here.
constexpr std::string_view SQL_INTAKE_COHORTS =
    "WITH RECURSIVE ours(id) AS (\n"
    "SELECT managed_club_id FROM save_meta WHERE managed_club_id IS NOT NULL\n"
    "UNION\n"
    "SELECT c.id FROM club c JOIN ours o ON c.parent_club_id = o.id\n"
    ")\n"
    "SELECT ic.year,\n"
    "COUNT(*),\n"
    "SUM(CASE WHEN p.in_save = 1 AND p.native_club_id IN (SELECT id FROM ours) THEN 1 ELSE 0 END),\n"
    "SUM(CASE WHEN p.in_save = 1 AND (p.native_club_id IS NULL\n"
    "OR p.native_club_id NOT IN (SELECT id FROM ours)) THEN 1 ELSE 0 END),\n"
    "SUM(CASE WHEN p.in_save = 0 THEN 1 ELSE 0 END),\n"
    "MIN(ic.first_seen_read_at),\n"
    "SUM(CASE WHEN ic.first_seen_read_at =\n"
    "(SELECT MIN(first_seen_read_at) FROM intake_cohort)\n"
    "THEN 1 ELSE 0 END)\n"
    "FROM intake_cohort ic\n"
    "JOIN player p ON p.uid = ic.uid\n"
    "WHERE ic.year IS NOT NULL\n"
    "GROUP BY ic.year\n"
    "ORDER BY ic.year DESC";

} // namespace

Result<std::vector<IntakeCohortRow>> query_intake_cohorts(Connection& connection) {
    auto statement = TRY(connection.prepare_cached(SQL_INTAKE_COHORTS));
    std::vector<IntakeCohortRow> rows;
    while (TRY(statement.step())) {
        IntakeCohortRow row;
        row.year = TRY(integer_column(statement, 0));
        row.total = TRY(integer_column(statement, 1));
        row.still_here = TRY(integer_column(statement, 2));
        row.left_club = TRY(integer_column(statement, 3));
        row.gone = TRY(integer_column(statement, 4));
        row.first_seen_read_at = TRY(optional_integer_column(statement, 5));
        row.baseline = TRY(integer_column(statement, 6));
        rows.push_back(row);
    }
    return rows;
}

} // namespace tessary::db::queries
