/*
 * Turns the samples of one cohort into percentile lists, driven by the table of metrics below. For
 * each metric the builder collects the values that reach its floors, sorts them and picks the 101
 * breakpoints; where the metric is scaled by league, a second list goes the same way with each
 * value multiplied by its player's league factor. The floors are tested once per sample and
 * metric, so both lists rest on the same players. The last function turns finished groups into
 * JSON and computes nothing.
 */
#include "db/moneyball_breakpoints/breakpoints.hpp"

#include <algorithm>
#include <cmath>

namespace tessary::db {

namespace {

using Row = queries::PlayerStatsRow;

// No minutes floor means that a season of any length counts, even one whose minutes are unknown.
// The null attempts pointer switches the attempts test off.
constexpr BreakpointMetric metric(std::string_view name,
                                  std::optional<std::int64_t> minutes_floor = std::nullopt,
                                  bool league_adjusted = false) {
    return BreakpointMetric{name, minutes_floor, nullptr, 0, league_adjusted};
}

// For success rates, which swing widely on few tries: cross_pct, for one, needs 900 minutes and 30
// attempted crosses. These metrics are never scaled by league.
constexpr BreakpointMetric attempted(std::string_view name, std::int64_t minutes_floor,
                                     std::optional<std::int64_t> Row::*attempts, std::int64_t attempt_floor) {
    return BreakpointMetric{name, minutes_floor, attempts, attempt_floor, false};
}

constexpr bool ADJUSTED = true;

// Whether a sample's value of the metric counts: the metric is there and the floors are reached.
bool qualifies(const BreakpointSample& sample, const BreakpointMetric& metric) {
    // Unknown minutes fail a floor just as too few do: with a floor of 900, 899 and NULL are out,
    // 900 is in.
    if (metric.minutes_floor && !(sample.stats.minutes && *sample.stats.minutes >= *metric.minutes_floor))
        return false;
    if (metric.attempts) {
        // The table entry names the column through a member pointer, so one test serves headers,
        // tackles, crosses and shots alike.
        const auto& attempts = sample.stats.*metric.attempts;
        if (!(attempts && *attempts >= metric.attempt_floor)) return false;
    }
    return true;
}

// The strength of a player's league against the reference, held to 0.5..1.4; 1 for an unknown league.
double league_factor(std::optional<std::int64_t> league_reputation, std::int64_t ref_rep) {
    if (!league_reputation || *league_reputation <= 0) return 1.0;
    // The square root softens the gap between leagues: a reputation of 8100 against a reference of
    // 10000 gives 0.9, not 0.81. At four times the reference the root is 2, which the limit below
    // cuts to 1.4.
    const double ratio = std::sqrt(static_cast<double>(*league_reputation) / static_cast<double>(ref_rep));
    return std::min(1.4, std::max(0.5, ratio));
}

// Must run before percentile_breakpoints, which picks by position and does not check the order.
void sort_breakpoint_values(std::vector<double>& values) {
    std::stable_sort(values.begin(), values.end());
}

// A metric that no sample qualified for keeps its key, with an empty list as its value.
json::Value map_value(const BreakpointMap& map) {
    json::Value object = json::Value::object();
    for (const auto& [name, values] : map) // std::map keeps the names in byte order
        object[name] = values;
    return object;
}

} // namespace

// Each name must also stand in MONEYBALL_METRIC_NAMES, because the builder uses the looked-up
// index without testing it. The array size has to follow the number of entries: a size set too
// high would leave trailing entries with an empty name. The plain per-90 forms of tackles won,
// interceptions and blocks have no entry here, only their possession-adjusted forms.
const std::array<BreakpointMetric, 36> BREAKPOINT_METRICS = {
    metric("save_pct", 1350),
    metric("saves_held_share", 1350),
    metric("pass_pct"),
    attempted("aerial_win_pct", 600, &Row::headers_att, 40),
    attempted("tackle_win_pct", 600, &Row::tackles_att, 20),
    metric("tackles_won_padj", 600),
    metric("interceptions_padj", 600),
    metric("blocks_padj", 600),
    metric("fouls_per90"),
    metric("possession_won_padj", 600),
    metric("possession_won_per90", 600),
    metric("xa_per90", 900, ADJUSTED),
    metric("open_play_key_passes", 900, ADJUSTED),
    metric("crosses_comp_per90", 900, ADJUSTED),
    attempted("cross_pct", 900, &Row::crosses_att, 30),
    metric("progressive_passes_per90", 900, ADJUSTED),
    metric("assists_per90", 900, ADJUSTED),
    metric("key_passes_per90", 900, ADJUSTED),
    metric("npxg_per90", 900, ADJUSTED),
    metric("shots_per90", 900, ADJUSTED),
    attempted("sot_pct", 900, &Row::shots, 20),
    attempted("xg_per_shot", 900, &Row::shots, 20),
    metric("goals_per90", 900, ADJUSTED),
    attempted("conversion", 900, &Row::shots, 20),
    metric("dribbles_per90", std::nullopt, ADJUSTED),
    metric("offsides_per90"),
    metric("distance", 600),
    metric("fouls_won", 600),
    metric("mistakes", 600),
    metric("xg_prevented", 1350),
    metric("pressures_comp_per90", 600),
    metric("key_tackles_per90", 600),
    metric("op_crosses_comp_per90", 900),
    metric("shots_outside_per90", 900),
    metric("goals_outside_per90", 900),
    metric("fk_shots_per90", 900),
};

std::vector<double> percentile_breakpoints(const std::vector<double>& ascending) {
    std::vector<double> breakpoints;
    const std::size_t n = ascending.size();
    if (n == 0) return breakpoints;
    breakpoints.reserve(101);
    for (int k = 0; k <= 100; ++k) {
        // With 250 values, k = 50 gives index 125. The order of the arithmetic is part of the
        // result: 29 / 100 * 100 comes out just below 29 in doubles and gives index 28, where
        // multiplying first would give 29.
        const double position = std::floor(static_cast<double>(k) / 100.0 * static_cast<double>(n));
        // k = 100 gives n itself, one past the end, so it is held to the last value, the maximum.
        // Short lists repeat values: a single value fills all 101 places.
        const std::size_t index = std::min(static_cast<std::size_t>(position), n - 1);
        breakpoints.push_back(ascending[index]);
    }
    return breakpoints;
}

std::pair<BreakpointMap, BreakpointMap>
build_moneyball_breakpoints(const std::vector<BreakpointSample>& samples, bool ref_known,
                            std::optional<std::int64_t> ref_rep) {
    BreakpointMap base;
    BreakpointMap adjusted;
    std::vector<double> measured;
    std::vector<double> scaled;
    for (const auto& metric : BREAKPOINT_METRICS) {
        const std::size_t index = *moneyball_metric_index(metric.name);
        // Scaling needs the flag, a reference reputation and a metric marked for it; if one is
        // missing, the adjusted list equals the base list.
        const bool scale = ref_known && ref_rep && metric.league_adjusted;
        // Both buffers are shared by all metrics, so without clearing them the values of the
        // previous metric would mix into this one.
        measured.clear();
        scaled.clear();
        for (const auto& sample : samples) {
            const auto& value = sample.metrics.values[index];
            // An absent value is left out instead of counting as 0, so the number of values behind
            // the breakpoints differs from metric to metric.
            if (!value || !qualifies(sample, metric)) continue;
            measured.push_back(*value);
            if (scale) scaled.push_back(*value * league_factor(sample.league_reputation, *ref_rep));
        }
        sort_breakpoint_values(measured);
        auto measured_breakpoints = percentile_breakpoints(measured);
        if (scale) {
            // The factor differs by player, so scaling can reorder the values and the sorted base
            // list cannot be reused: 0.5 at factor 0.6 falls to 0.3, below 0.4 at factor 1.
            sort_breakpoint_values(scaled);
            adjusted.emplace(metric.name, percentile_breakpoints(scaled));
        } else {
            // Copied here because the base map takes the vector by move afterwards; the two steps
            // must keep this order.
            adjusted.emplace(metric.name, measured_breakpoints);
        }
        base.emplace(metric.name, std::move(measured_breakpoints));
    }
    return {std::move(base), std::move(adjusted)};
}

json::Value breakpoints_value(const MoneyballBreakpoints& breakpoints) {
    json::Value groups = json::Value::array();
    for (const auto& group : breakpoints.groups) {
        json::Value entry = json::Value::object();
        entry["cohort"] = group.cohort;
        entry["base"] = map_value(group.base);
        entry["adjusted"] = map_value(group.adjusted);
        groups.push_back(std::move(entry));
    }
    json::Value answer = json::Value::object();
    answer["groups"] = std::move(groups);
    answer["ref_known"] = breakpoints.ref_known;
    return answer;
}

} // namespace tessary::db
