#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/top_role/catalog.hpp"

namespace tessary::db {

// Stores each listed player's best in- and out-of-possession role fit, now and projected (every player
// without a list). Gives the number of players scored.
Result<std::uint64_t> top_role_precompute(Connection& connection, const TopRoleCatalog& catalog,
                                          const std::optional<std::vector<std::int64_t>>& uids);

} // namespace tessary::db
