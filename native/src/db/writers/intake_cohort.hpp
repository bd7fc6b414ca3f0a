#pragma once

#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "db/connection.hpp"

namespace tessary::db {

// Records the first sighting of every youth-contract player at the managed club or a club below it:
// his club, his intake year (the year of his signing date, else the game year given) and the read's
// time. A player once recorded keeps his row for good. Gives the number of rows added.
Result<std::int64_t> stamp_intake_cohort(Connection& connection, std::int64_t read_at,
                                         std::optional<std::int64_t> game_year);

} // namespace tessary::db
