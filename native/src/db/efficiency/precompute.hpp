#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"

namespace tessary::db {

// Fills the efficiency figures of the listed players (every player without a list); with `force` all of
// them again. Gives the number of players written.
Result<std::uint64_t> efficiency_precompute(Connection& connection, bool force,
                                            const std::optional<std::vector<std::int64_t>>& uids);

} // namespace tessary::db
