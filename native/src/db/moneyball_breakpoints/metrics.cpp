/*
 * Derives a season's metrics from its raw counts in steps that build on each other: per-90 values
 * first, then the possession-adjusted ones, which read those back out of the result, then the
 * goalkeeping shares and the success rates. Each value is stored at the index of its name, so the
 * tables here and MONEYBALL_METRIC_NAMES must agree on spelling. A step whose inputs are missing
 * leaves its metrics absent.
 */
#include "db/moneyball_breakpoints/metrics.hpp"

#include <algorithm>

#include "core/panic.hpp"

namespace tessary::db {

namespace {

using queries::PlayerStatsRow;

// Taking the member as a template argument gives every column, integer or real, a plain function
// of one signature, so the tables can hold them as pointers. NULL stays absent and does not become
// 0.
template <auto Member> std::optional<double> as_real(const PlayerStatsRow& stats) {
    const auto& value = stats.*Member;
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

struct Per90 {
    std::string_view metric;
    std::optional<double> (*source)(const PlayerStatsRow&);
};

// Each entry is divided by minutes, including those without per90 in their name, such as distance
// and mistakes. The order of entries is free, since results are stored by name.
constexpr Per90 PER90_SOURCES[] = {
    {"goals_per90", as_real<&PlayerStatsRow::goals>},
    {"assists_per90", as_real<&PlayerStatsRow::assists>},
    {"xa_per90", as_real<&PlayerStatsRow::xa>},
    {"npxg_per90", as_real<&PlayerStatsRow::npxg>},
    {"shots_per90", as_real<&PlayerStatsRow::shots>},
    {"key_passes_per90", as_real<&PlayerStatsRow::key_passes>},
    {"tackles_won_per90", as_real<&PlayerStatsRow::tackles_won>},
    {"interceptions_per90", as_real<&PlayerStatsRow::interceptions>},
    {"blocks_per90", as_real<&PlayerStatsRow::blocks>},
    {"possession_won_per90", as_real<&PlayerStatsRow::possession_won>},
    {"crosses_comp_per90", as_real<&PlayerStatsRow::crosses_comp>},
    {"progressive_passes_per90", as_real<&PlayerStatsRow::progressive_passes>},
    {"fouls_per90", as_real<&PlayerStatsRow::fouls>},
    {"offsides_per90", as_real<&PlayerStatsRow::offsides>},
    {"dribbles_per90", as_real<&PlayerStatsRow::dribbles>},
    {"open_play_key_passes", as_real<&PlayerStatsRow::op_key_passes>},
    {"distance", as_real<&PlayerStatsRow::distance_km>},
    {"fouls_won", as_real<&PlayerStatsRow::fouls_drawn>},
    {"mistakes", as_real<&PlayerStatsRow::errors_to_goals>},
    {"xg_prevented", as_real<&PlayerStatsRow::gk_xg_prevented>},
    {"pressures_comp_per90", as_real<&PlayerStatsRow::pressures_comp>},
    {"key_tackles_per90", as_real<&PlayerStatsRow::key_tackles>},
    {"op_crosses_comp_per90", as_real<&PlayerStatsRow::op_crosses_comp>},
    {"shots_outside_per90", as_real<&PlayerStatsRow::shots_outside>},
    {"goals_outside_per90", as_real<&PlayerStatsRow::goals_outside>},
    {"fk_shots_per90", as_real<&PlayerStatsRow::fk_shots>},
};

// The per-90 metrics that the possession adjustment scales, with the adjusted metric each gives.
constexpr std::pair<std::string_view, std::string_view> POSSESSION_ADJUSTED[] = {
    {"tackles_won_per90", "tackles_won_padj"},
    {"interceptions_per90", "interceptions_padj"},
    {"blocks_per90", "blocks_padj"},
    {"possession_won_per90", "possession_won_padj"},
};

struct Rate {
    std::string_view metric;
    std::optional<double> (*part)(const PlayerStatsRow&);
    std::optional<double> (*whole)(const PlayerStatsRow&);
};

// The results are plain quotients, also where the name ends in pct: 45 completed of 60 attempted
// passes gives 0.75, not 75.
constexpr Rate RATES[] = {
    {"pass_pct", as_real<&PlayerStatsRow::passes_comp>, as_real<&PlayerStatsRow::passes_att>},
    {"tackle_win_pct", as_real<&PlayerStatsRow::tackles_won>, as_real<&PlayerStatsRow::tackles_att>},
    {"aerial_win_pct", as_real<&PlayerStatsRow::headers_won>, as_real<&PlayerStatsRow::headers_att>},
    {"cross_pct", as_real<&PlayerStatsRow::crosses_comp>, as_real<&PlayerStatsRow::crosses_att>},
    {"sot_pct", as_real<&PlayerStatsRow::shots_on_target>, as_real<&PlayerStatsRow::shots>},
    {"xg_per_shot", as_real<&PlayerStatsRow::xg>, as_real<&PlayerStatsRow::shots>},
    {"conversion", as_real<&PlayerStatsRow::goals>, as_real<&PlayerStatsRow::shots>},
};

// For names written in this file, where an unknown one is a programming mistake; lookups with
// outside names go through moneyball_metric_index and get nothing back instead.
std::size_t index_of(std::string_view name) {
    auto found = moneyball_metric_index(name);
    if (!found) PANIC("unknown Moneyball metric {}", name);
    return *found;
}

} // namespace

// The match is exact, including case, and the position found is the index into
// MoneyballMetrics::values, so reordering the names moves every stored value with them.
std::optional<std::size_t> moneyball_metric_index(std::string_view name) {
    auto found = std::find(MONEYBALL_METRIC_NAMES.begin(), MONEYBALL_METRIC_NAMES.end(), name);
    if (found == MONEYBALL_METRIC_NAMES.end()) return std::nullopt;
    return static_cast<std::size_t>(found - MONEYBALL_METRIC_NAMES.begin());
}

// An unknown name and a metric the season lacks both give nothing; the caller cannot tell them
// apart.
std::optional<double> MoneyballMetrics::get(std::string_view name) const {
    auto index = moneyball_metric_index(name);
    if (!index) return std::nullopt;
    return values[*index];
}

// A metric that is present with the value 0 makes the set non-empty.
bool MoneyballMetrics::empty() const {
    return std::none_of(values.begin(), values.end(), [](const auto& value) { return value.has_value(); });
}

MoneyballMetrics derive_moneyball_metrics(const PlayerStatsRow& stats) {
    MoneyballMetrics metrics;
    auto set = [&](std::string_view name, double value) { metrics.values[index_of(name)] = value; };
    auto get = [&](std::string_view name) { return metrics.values[index_of(name)]; };

    // A season with its appearances or minutes recorded as none played gives nothing at all.
    if ((stats.apps || stats.minutes) && stats.apps.value_or(0) <= 0 && stats.minutes.value_or(0) <= 0)
        return metrics;

    // Without minutes there are no per-90 values and hence no possession-adjusted ones, yet the
    // shares and rates below are still computed, for example for a season with 3 appearances and
    // unknown minutes. 10 goals in 1800 minutes give 0.5.
    if (stats.minutes && *stats.minutes > 0) {
        const double minutes = static_cast<double>(*stats.minutes);
        for (const auto& [metric, source] : PER90_SOURCES)
            if (auto value = source(stats)) set(metric, *value / minutes * 90.0);
    }

    // A team that has the ball less gives its defenders more to win back; volumes are scaled to a common
    // share of the ball.
    const std::int64_t possession = stats.possession_won.value_or(0) + stats.possession_lost.value_or(0);
    // Stays 1 when neither possession count is recorded or their sum is 0, so the adjusted metrics
    // then equal the per-90 ones.
    double factor = 1.0;
    // A sum of 80 gives 100 / 80 = 1.25. Sums from 1 to 62 end at the upper limit 1.6, and from
    // 167 upwards at the lower limit 0.6.
    if (possession > 0)
        factor = std::clamp(100.0 / static_cast<double>(std::max<std::int64_t>(possession, 40)), 0.6, 1.6);
    for (const auto& [per90, adjusted] : POSSESSION_ADJUSTED)
        if (auto value = get(per90)) set(adjusted, *value * factor);

    // One recorded kind of save is enough, and the others then count as 0. With none recorded the
    // save metrics stay absent, even if goals conceded are known; otherwise such a season would
    // show a save rate of 0.
    if (stats.saves_held || stats.saves_parried || stats.saves_tipped) {
        const std::int64_t saves =
            stats.saves_held.value_or(0) + stats.saves_parried.value_or(0) + stats.saves_tipped.value_or(0);
        const std::int64_t conceded = stats.goals_conceded.value_or(0);
        // With 30 held, 10 parried, 10 tipped and 20 conceded, save_pct is 50 / 70, about 0.71,
        // and saves_held_share is 30 / 50 = 0.6.
        if (saves + conceded > 0) {
            set("save_pct", static_cast<double>(saves) / static_cast<double>(saves + conceded));
            // No saves but 5 goals conceded gives a save_pct of 0, while the held share would
            // divide by zero and stays absent.
            if (saves > 0)
                set("saves_held_share",
                    static_cast<double>(stats.saves_held.value_or(0)) / static_cast<double>(saves));
        }
    }

    // A numerator of 0 gives a real 0; a denominator that is 0 or unknown leaves the rate absent.
    for (const auto& [metric, part, whole] : RATES) {
        auto numerator = part(stats);
        auto denominator = whole(stats);
        if (numerator && denominator && *denominator != 0) set(metric, *numerator / *denominator);
    }
    return metrics;
}

} // namespace tessary::db
