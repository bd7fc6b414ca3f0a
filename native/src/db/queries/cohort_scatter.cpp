/*
 * Walks the players with minutes, most played first, and keeps those whose best position falls in
 * the wanted cohort until the cap is reached. SQL filters by sex and sorts; the cohort test runs
 * here, row by row.
 */
#include "db/queries/cohort_scatter.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "db/column_values.hpp"
#include "db/moneyball_breakpoints/cohort.hpp"

namespace tessary::db::queries {

namespace {

// The left join keeps players without a player_managed row; their position comes back NULL.
constexpr std::string_view SQL_COHORT_SCATTER =
    "SELECT s.uid, s.npxg, s.goals, s.minutes, m.best_position_short\n"
    "FROM player_stats s\n"
    "JOIN player p ON p.uid = s.uid\n"
    "LEFT JOIN player_managed m ON m.uid = s.uid\n"
    "WHERE s.minutes > 0 AND (?1 IS NULL OR p.sex IS NULL OR p.sex = ?1)\n"
    "ORDER BY s.minutes DESC";

} // namespace

Result<std::vector<CohortScatterPoint>> query_cohort_scatter(Connection& connection, std::uint8_t cohort,
                                                             std::optional<std::int64_t> sex,
                                                             std::uint32_t limit) {
    // A limit of 0 gives 400, 50 gives 50 and 5000 gives 2000.
    const std::size_t cap = limit == 0 ? COHORT_SCATTER_DEFAULT : std::min(limit, COHORT_SCATTER_MAX);
    auto statement = TRY(connection.prepare(SQL_COHORT_SCATTER));
    TRY_VOID(statement.bind(1, sex));
    std::vector<CohortScatterPoint> points;
    // The cap is tested before stepping, so a full list reads no further row. It cannot be a SQL
    // LIMIT, which would also count rows of other cohorts.
    while (points.size() < cap && TRY(statement.step())) {
        // The cohort decides first; the other columns of a row of another cohort are never read.
        const auto position = TRY(optional_text_column(statement, 4));
        if (cohort_for_position(position.value_or(std::string())) != cohort) continue;
        CohortScatterPoint point;
        point.uid = TRY(integer_column(statement, 0));
        point.npxg = TRY(optional_real_column(statement, 1));
        point.goals = TRY(optional_integer_column(statement, 2));
        point.minutes = TRY(optional_integer_column(statement, 3));
        points.push_back(point);
    }
    return points;
}

} // namespace tessary::db::queries
