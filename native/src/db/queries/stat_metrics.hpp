#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The statistic metric vocabulary of the player search: every metric key with its SQL over the season
// statistics (alias `s`, joined to `player p`) and its kind; the 18 derived metrics that every list row
// carries; and the folding of position slot codes to the codes positions are stored under.
namespace tessary::db::queries {

enum class MetricKind { Count, Ratio, Derived };

struct StatMetric {
    std::string_view sql;
    MetricKind kind;
};

struct DerivedMetric {
    std::string_view key;
    std::string sql;
};

// The played guard: no reading at all, or a reading with appearances or minutes.
inline constexpr std::string_view PLAYED_GUARD =
    "((s.apps IS NULL AND s.minutes IS NULL) OR COALESCE(s.apps,0) > 0 OR COALESCE(s.minutes,0) > 0)";
// Per-90 figures need this many minutes.
inline constexpr int PER90_MINUTES_FLOOR = 450;

// The 18 derived metrics in column order; built once, on first use, then shared read-only.
std::span<const DerivedMetric> derived_metric_table();
// A derived metric's SQL, or nothing for any other key.
std::optional<std::string_view> derived_metric_sql(std::string_view key);
// A metric's SQL and kind, or nothing for a key outside the catalogue (exact, case-sensitive). Base keys
// answer fixed texts without allocating.
std::optional<StatMetric> stat_metric_sql(std::string_view key);
// The save percentage expression: the list row's `save_pct` column and the `save_pct` metric.
std::string_view save_pct_sql();

// A slot code folded to its stored base code: "STC" -> "ST", "DMC" -> "DM", "AMCL" -> "AMC", "MCR" -> "MC",
// "DCL" -> "DC"; other codes pass through.
std::string_view canonical_slot(std::string_view code);

} // namespace tessary::db::queries
