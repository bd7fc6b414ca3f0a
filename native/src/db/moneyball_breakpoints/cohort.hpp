#pragma once

#include <cstdint>
#include <string_view>

// The seven statistical cohorts a player's season output is compared within, by his best position.
namespace tessary::db {

// 1 goalkeepers, 2 centre-backs, 3 full-backs and wing-backs, 4 defensive midfielders, 5 central and
// attacking-central midfielders (also the fallback), 6 wide attackers, 7 strikers.
inline constexpr std::uint8_t COHORT_COUNT = 7;

// The cohort of a best position code such as "GK", "DC", "WBR", "AMR" or "ST", ASCII case ignored; the
// empty text (position unknown) and anything unrecognised fall in cohort 5.
std::uint8_t cohort_for_position(std::string_view position);

} // namespace tessary::db
