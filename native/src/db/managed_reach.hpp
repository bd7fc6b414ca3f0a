#pragma once

#include <cstdint>
#include <optional>

#include "db/connection.hpp"

// The managed club's figures for "within reach" searches, from the players stored in the open save. The
// managed club is the newest save_meta row's; only players whose own club it is count (no affiliates).
// None of these fails: database errors and missing data give nothing.
namespace tessary::db {

// The game's value of a player who is not for sale; never a price.
inline constexpr std::int64_t NOT_FOR_SALE_VALUE = 300'000'000;
inline constexpr std::int64_t MIN_WAGE_CAP = 50'000;
inline constexpr std::int64_t MIN_VALUE_CAP = 15'000'000;

// Five times the highest positive wage of the club's players, at least MIN_WAGE_CAP.
std::optional<std::int64_t> managed_wage_cap(Connection& connection);
// Twenty-five times the highest priced value of the club's players, at least MIN_VALUE_CAP.
std::optional<std::int64_t> managed_value_cap(Connection& connection);
// The club reputation most of the club's players carry (ties to the higher), kept only within 1..10000.
std::optional<std::int32_t> managed_club_reputation(Connection& connection);
// Whether club reputations of this save may feed reach decisions: not for an FM27 career (a save id
// beginning "fm27_"), yes for every other save and whenever the save id cannot be read.
bool club_reputation_probe(Connection& connection);

} // namespace tessary::db
