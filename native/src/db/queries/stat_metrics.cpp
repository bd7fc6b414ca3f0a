/*
 * Maps metric keys to SQL expressions that other queries paste into their own text. Fixed base
 * expressions come from an included table, while derived ones are formatted once from shared
 * guards and small helpers. A lookup tries the base table and then the derived one, and hands out
 * views into storage that lives as long as the process. The derived expressions are CASE forms
 * without ELSE, so a figure that cannot be computed is null, not 0. Slot folding stands apart and
 * uses none of this.
 */
#include "db/queries/stat_metrics.hpp"

#include <array>
#include <vector>

#include <fmt/format.h>

namespace tessary::db::queries {

namespace {

struct BaseMetric {
    std::string_view key;
    std::string_view sql;
    MetricKind kind;
};

constexpr std::array BASE_METRICS{
#include "db/queries/stat_metrics_table.inc"
};

// More penalties scored than goals is treated as an inconsistent reading: the guard fails and the
// metric is null instead of negative.
constexpr std::string_view NON_PENALTY_GUARD =
    "s.goals IS NOT NULL AND s.pen_scored IS NOT NULL AND s.pen_scored <= s.goals";
constexpr std::string_view PENALTY_GUARD =
    "s.pen_taken IS NOT NULL AND s.pen_scored IS NOT NULL AND s.pen_scored <= s.pen_taken";
// A missing kind of save counts 0 in the sum, so the total can be used when only some kinds are
// recorded; the sum itself is never null.
constexpr std::string_view SAVES_SUM =
    "(COALESCE(s.saves_held,0)+COALESCE(s.saves_parried,0)+COALESCE(s.saves_tipped,0))";

// A percentage: 12 clean sheets in 30 appearances give 12 * 100.0 / 30 = 40.0. The 100.0 has to
// stay a real number, since SQLite divides two integers as integers and would drop the fraction.
std::string ratio(std::string_view part, std::string_view whole) {
    return fmt::format(
        "(CASE WHEN {0} AND {1} IS NOT NULL AND {2} IS NOT NULL AND {2} > 0 THEN {1} * {3} / {2} END)",
        PLAYED_GUARD, part, whole, "100.0");
}
// The result is signed: 5 assists on an xa of 6.5 give -1.5.
std::string difference(std::string_view a, std::string_view b) {
    return fmt::format("(CASE WHEN {0} AND {1} IS NOT NULL AND {2} IS NOT NULL THEN {1} - {2} END)",
                       PLAYED_GUARD, a, b);
}
// PLAYED_GUARD is not applied here, so a player with no minutes in the season still gets his
// career rate. The factor 1.0 forces real division: 7 goals in 20 games give 0.35, where integer
// division would give 0.
std::string per_game(std::string_view goals, std::string_view games) {
    return fmt::format("(CASE WHEN {0} IS NOT NULL AND {1} IS NOT NULL AND {1} > 0 THEN {0} * 1.0 / {1} END)",
                       goals, games);
}

// The order of the entries is the column order that callers see, so a new metric changes positions
// unless it goes last. For the per-90 figure, 12 goals with 2 penalties in 1800 minutes give 10 *
// 90.0 / 1800 = 0.5. For the save shares, 30 held, 15 parried and 5 tipped give 30.0 parried and
// 10.0 tipped.
std::vector<DerivedMetric> build_derived_metrics() {
    const auto played = PLAYED_GUARD;
    return {
        {"non_penalty_goals",
         fmt::format("(CASE WHEN {0} AND {1} THEN s.goals - s.pen_scored END)", played, NON_PENALTY_GUARD)},
        {"non_penalty_goals_per90", fmt::format("(CASE WHEN {0} AND {1} AND s.minutes >= {2} THEN (s.goals - "
                                                "s.pen_scored) * 90.0 / s.minutes END)",
                                                played, NON_PENALTY_GUARD, PER90_MINUTES_FLOOR)},
        {"non_penalty_finishing_delta",
         fmt::format(
             "(CASE WHEN {0} AND {1} AND s.npxg IS NOT NULL THEN (s.goals - s.pen_scored) - s.npxg END)",
             played, NON_PENALTY_GUARD)},
        {"penalty_conversion",
         fmt::format(
             "(CASE WHEN {0} AND {1} AND s.pen_taken > 0 THEN s.pen_scored * 100.0 / s.pen_taken END)",
             played, PENALTY_GUARD)},
        {"penalties_missed",
         fmt::format("(CASE WHEN {0} AND {1} THEN s.pen_taken - s.pen_scored END)", played, PENALTY_GUARD)},
        {"saves_parried_share", fmt::format("(CASE WHEN {0} AND s.saves_parried IS NOT NULL AND {1} > 0 THEN "
                                            "s.saves_parried * 100.0 / {1} END)",
                                            played, SAVES_SUM)},
        {"saves_tipped_share", fmt::format("(CASE WHEN {0} AND s.saves_tipped IS NOT NULL AND {1} > 0 THEN "
                                           "s.saves_tipped * 100.0 / {1} END)",
                                           played, SAVES_SUM)},
        {"clean_sheet_rate", ratio("s.clean_sheets", "s.apps")},
        {"op_cross_pct", ratio("s.op_crosses_comp", "s.op_crosses_att")},
        {"progressive_pass_share", ratio("s.progressive_passes", "s.passes_att")},
        {"possession_win_share",
         fmt::format("(CASE WHEN {0} AND s.possession_won IS NOT NULL AND s.possession_lost IS NOT NULL AND "
                     "(s.possession_won + s.possession_lost) > 0 THEN s.possession_won * 100.0 / "
                     "(s.possession_won + s.possession_lost) END)",
                     played)},
        {"assists_minus_xa", difference("s.assists", "s.xa")},
        {"fouls_drawn_minus_committed", difference("s.fouls_drawn", "s.fouls")},
        {"matches_win_rate", ratio("s.matches_won", "s.apps")},
        {"player_of_match_rate", ratio("s.player_of_match", "s.apps")},
        {"career_goal_rate", per_game("s.career_goals", "s.career_apps")},
        {"intl_goal_rate", per_game("s.intl_goals", "s.intl_caps")},
        {"youth_goal_rate", per_game("s.youth_goals", "s.youth_apps")},
    };
}

} // namespace

std::span<const DerivedMetric> derived_metric_table() {
    // A function-local static is built once; threads arriving meanwhile wait for it.
    static const std::vector<DerivedMetric> table = build_derived_metrics();
    return table;
}

std::optional<std::string_view> derived_metric_sql(std::string_view key) {
    for (const auto& metric : derived_metric_table())
        if (metric.key.size() == key.size() && metric.key == key) return std::string_view(metric.sql);
    return std::nullopt;
}

std::optional<StatMetric> stat_metric_sql(std::string_view key) {
    // The base table is searched first, so a key present in both tables would answer with its base
    // expression.
    for (const auto& metric : BASE_METRICS)
        if (metric.key.size() == key.size() && metric.key == key) return StatMetric{metric.sql, metric.kind};
    if (auto derived = derived_metric_sql(key)) return StatMetric{*derived, MetricKind::Derived};
    return std::nullopt;
}

std::string_view save_pct_sql() {
    // The lookup is dereferenced directly, so save_pct has to remain a key of the metric tables.
    static const std::string_view sql = stat_metric_sql("save_pct")->sql;
    return sql;
}

// Codes that pass through come back as the caller's own view, so the result must not outlive the
// text passed in.
std::string_view canonical_slot(std::string_view code) {
    if (code == "GK") return "GK";
    if (code.size() < 2) return code;
    if (code.starts_with("ST")) return "ST";
    if (code.starts_with("DM")) return "DM";
    // This test has to come before the one for AM: "AMCR" folds to "AMC", while "AML" falls to the
    // next line and stays as it is.
    if (code.size() >= 3 && code.starts_with("AMC")) return "AMC";
    if (code.starts_with("AM")) return code;
    if (code.starts_with("MC")) return "MC";
    if (code.starts_with("DC")) return "DC";
    return code;
}

} // namespace tessary::db::queries
