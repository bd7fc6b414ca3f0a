#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "db/queries/player_stats.hpp"

// A player's season output as the Moneyball lens compares it: per 90 minutes, adjusted for how much his
// team has the ball, and success rates. The page derives the same metrics from the same statistics and
// compares them with the breakpoints built from these, so each is computed exactly as it does (a per-90
// metric is source / minutes x 90, in that order).
namespace tessary::db {

// Every metric a season can give, in a fixed order; a metric's place here is its index in MoneyballMetrics.
inline constexpr std::array<std::string_view, 39> MONEYBALL_METRIC_NAMES = {
    "goals_per90",
    "assists_per90",
    "xa_per90",
    "npxg_per90",
    "shots_per90",
    "key_passes_per90",
    "tackles_won_per90",
    "interceptions_per90",
    "blocks_per90",
    "possession_won_per90",
    "crosses_comp_per90",
    "progressive_passes_per90",
    "fouls_per90",
    "offsides_per90",
    "dribbles_per90",
    "open_play_key_passes",
    "distance",
    "fouls_won",
    "mistakes",
    "xg_prevented",
    "pressures_comp_per90",
    "key_tackles_per90",
    "op_crosses_comp_per90",
    "shots_outside_per90",
    "goals_outside_per90",
    "fk_shots_per90",
    "tackles_won_padj",
    "interceptions_padj",
    "blocks_padj",
    "possession_won_padj",
    "save_pct",
    "saves_held_share",
    "pass_pct",
    "tackle_win_pct",
    "aerial_win_pct",
    "cross_pct",
    "sot_pct",
    "xg_per_shot",
    "conversion",
};

// The index of a metric name; nothing for a name no season gives.
std::optional<std::size_t> moneyball_metric_index(std::string_view name);

// One player's metrics; a metric that cannot be computed is absent, never 0.
struct MoneyballMetrics {
    std::array<std::optional<double>, MONEYBALL_METRIC_NAMES.size()> values{};

    std::optional<double> get(std::string_view name) const;
    bool empty() const;
    bool operator==(const MoneyballMetrics&) const = default;
};

MoneyballMetrics derive_moneyball_metrics(const queries::PlayerStatsRow& stats);

} // namespace tessary::db
