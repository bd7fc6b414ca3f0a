#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/managed_reach.hpp"

namespace tessary::db {

// The inputs of one player's efficiency figure: his season's average rating and minutes, his value, wage
// and age, each absent where the save has none.
struct EfficiencyInputs {
    std::optional<double> avg_rating;
    std::optional<std::int64_t> minutes;
    std::optional<std::int64_t> value;
    std::optional<std::int64_t> wage;
    std::optional<std::int64_t> age;
};

// The output index from the rating and the minutes played, 4..99; nothing without a rating.
std::optional<std::int64_t> efficiency_output_index(const EfficiencyInputs& inputs);
// What the player costs on the value scale, 0.34..1.45, or 0.42 without a known positive value.
double efficiency_value_factor(const EfficiencyInputs& inputs);
// The output bought per unit of price, with a bonus of 9 for a player under 22; rounded, not held to a range.
std::int64_t efficiency_index(std::int64_t output, double value_factor, std::optional<std::int64_t> age);
// The stored figure: the verdict band (300 bargain or free, 200 fair, 100 over-priced) plus the output
// index; nothing without a rating or for a player who is not for sale.
std::optional<std::int64_t> compute_eff_score(const EfficiencyInputs& inputs);

// Fills the efficiency figures of the listed players (every player without a list); with `force` all of
// them again. Gives the number of players written.
Result<std::uint64_t> efficiency_precompute(Connection& connection, bool force,
                                            const std::optional<std::vector<std::int64_t>>& uids);

} // namespace tessary::db
