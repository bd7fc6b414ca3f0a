/*
 * Finds the value at a given percentile of one metric among players with enough minutes,
 * optionally limited to one position slot. The metric key becomes an SQL expression, a first
 * statement counts the players who qualify, and a second sorts them and skips to the wanted one.
 * Both statements share one source text, so the count and the offset refer to the same set. An
 * unknown metric and too small a group both give an empty result, not an error.
 */
#include "db/queries/stat_percentile.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/queries/stat_metrics.hpp"
#include "db/sqlite_error.hpp"

namespace tessary::db::queries {

namespace {

// Only counts are reshaped: a null count becomes 0, while ratios and derived metrics stay null and
// drop out of the group. Minutes and appearances are never scaled per 90. A count of 10 in 1800
// minutes becomes 0.5.
std::string value_expression(std::string_view key, const StatMetric& metric, bool per90) {
    if (metric.kind != MetricKind::Count) return std::string(metric.sql);
    if (per90 && key != "minutes" && key != "apps")
        return fmt::format("(CAST(COALESCE({}, 0) AS REAL) * 90.0 / NULLIF(s.minutes, 0))", metric.sql);
    return fmt::format("COALESCE({}, 0)", metric.sql);
}

Result<Statement> prepare_with_slot(Connection& connection, const std::string& sql,
                                    const std::optional<std::string_view>& slot) {
    auto statement = TRY(connection.prepare(sql));
    // The source text has its single placeholder only when a slot is given, so binding follows the
    // same condition.
    if (slot) TRY_VOID(statement.bind(1, canonical_slot(*slot)));
    return statement;
}

// floor(pct × n / 100) in double precision, cut to the signed 64-bit range.
std::int64_t percentile_offset(std::int32_t pct, std::int64_t n) {
    // The cap at 99 keeps the offset below n: for 40 players, 90 gives row 36, and 100 is cut to
    // 99 and gives row 39, the last one.
    const double clamped = std::clamp(pct, 0, 99);
    const double offset = std::floor(clamped * static_cast<double>(n) / 100.0);
    // As a double this limit rounds up to 2^63, which would not fit the cast below.
    if (offset >= 9'223'372'036'854'775'807.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(offset);
}

} // namespace

Result<std::optional<double>> stat_percentile(Connection& connection, std::string_view metric,
                                              std::optional<std::string_view> slot, bool per90,
                                              std::int32_t pct) {
    auto found = stat_metric_sql(metric);
    if (!found) return std::nullopt;
    const std::string value = value_expression(metric, *found, per90);
    std::string source =
        fmt::format("FROM player p JOIN player_stats s ON s.uid = p.uid WHERE {} IS NOT NULL "
                    "AND COALESCE(s.minutes,0) >= {}",
                    value, PER90_MINUTES_FLOOR);
    if (slot) {
        source += " AND EXISTS (SELECT 1 FROM player_position pp WHERE pp.uid = p.uid AND pp.slot = ? AND "
                  "pp.familiarity >= 15)";
    }

    std::int64_t count = 0;
    {
        auto statement = TRY(prepare_with_slot(connection, "SELECT COUNT(*) " + source, slot));
        if (!TRY(statement.step()))
            return fail(error_to_string(DbError{.kind = DbErrorKind::QueryReturnedNoRows}));
        count = TRY(integer_column(statement, 0));
    }
    if (count < PERCENTILE_MIN_PLAYERS) return std::nullopt;

    auto statement = TRY(prepare_with_slot(connection,
                                           fmt::format("SELECT {0} {1} ORDER BY {0} ASC LIMIT 1 OFFSET {2}",
                                                       value, source, percentile_offset(pct, count)),
                                           slot));
    if (!TRY(statement.step())) return std::nullopt;
    return TRY(optional_real_column(statement, 0));
}

} // namespace tessary::db::queries
