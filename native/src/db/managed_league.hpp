#pragma once

#include <cstdint>
#include <optional>

#include "db/connection.hpp"

namespace tessary::db {

// The competition most players of the managed club play in.
struct LeagueTierNation {
    std::optional<std::int32_t> tier;
    std::optional<std::int64_t> nation_id;
};

// The reputation of the competition most players of the managed club play in, counting only
// competitions with a stored reputation; none when there is none or on any error.
std::optional<std::int64_t> managed_league_reputation(Connection& connection);

// Tier and nation of the managed club's main competition; both absent when there is none or on any error.
LeagueTierNation managed_league_tier_nation(Connection& connection);

} // namespace tessary::db
