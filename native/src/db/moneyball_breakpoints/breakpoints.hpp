#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/moneyball_breakpoints/metrics.hpp"
#include "db/queries/player_stats.hpp"
#include "json/encode.hpp"

// The Moneyball lens grades a season metric as a percentile among the players of the same cohort. Instead
// of every player's statistics the page receives, per cohort and metric, the values at the percentiles
// 0..100: once as measured ("base") and once scaled by the strength of each player's league against a
// reference league ("adjusted").
namespace tessary::db {

// A metric with breakpoints: the minutes and attempts a player needs before his value counts, and whether
// the adjusted list scales it by the league's strength.
struct BreakpointMetric {
    std::string_view name;
    std::optional<std::int64_t> minutes_floor;
    // The attempts counted against attempt_floor.
    std::optional<std::int64_t> queries::PlayerStatsRow::*attempts = nullptr;
    std::int64_t attempt_floor = 0;
    bool league_adjusted = false;
};

extern const std::array<BreakpointMetric, 36> BREAKPOINT_METRICS;

// One player of a cohort as the breakpoints take him.
struct BreakpointSample {
    queries::PlayerStatsRow stats; // the minutes and attempt counts the floors test
    std::optional<std::int64_t> league_reputation;
    MoneyballMetrics metrics;
};

// Metric name -> its breakpoints: empty, or 101 ascending values.
using BreakpointMap = std::map<std::string, std::vector<double>>;

struct BreakpointGroup {
    std::uint8_t cohort = 0;
    BreakpointMap base;
    BreakpointMap adjusted;
};

struct MoneyballBreakpoints {
    std::vector<BreakpointGroup> groups; // ascending cohort, only cohorts with players
    bool ref_known = false;
};

// The values at the percentiles 0..100 of an ascending list (value k at index floor(k / 100 x n)); none for
// an empty list.
std::vector<double> percentile_breakpoints(const std::vector<double>& ascending);

// The base and adjusted breakpoints of every metric over the samples of one cohort.
std::pair<BreakpointMap, BreakpointMap>
build_moneyball_breakpoints(const std::vector<BreakpointSample>& samples, bool ref_known,
                            std::optional<std::int64_t> ref_rep);

// {"groups": [{"cohort", "base", "adjusted"}...], "ref_known"}, each map's keys in ascending byte order.
json::Value breakpoints_value(const MoneyballBreakpoints& breakpoints);

} // namespace tessary::db
