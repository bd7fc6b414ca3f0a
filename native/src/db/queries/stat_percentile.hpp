#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"

// The value of a season statistic at a percentile among the save's players with enough minutes, the
// threshold behind the page's statistical quick presets.
namespace tessary::db::queries {

// Fewer qualifying players than this give no percentile.
inline constexpr std::int64_t PERCENTILE_MIN_PLAYERS = 30;

// The value at rank floor(pct × N / 100) of the N qualifying values in ascending order, `pct` clamped to
// 0..99; nothing for a metric outside the catalogue or fewer than PERCENTILE_MIN_PLAYERS players. With a
// slot only players at least accomplished there (familiarity 15) take part.
Result<std::optional<double>> stat_percentile(Connection& connection, std::string_view metric,
                                              std::optional<std::string_view> slot, bool per90,
                                              std::int32_t pct);

} // namespace tessary::db::queries
