#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/command.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"

// The shortlisted half of the tracked players: the page keeps the user's shortlists and pushes the whole
// set of shortlisted uids; the save's shortlist flags follow that set exactly.
namespace tessary::db {

// Stale flags are cleared in uid lists of at most this many values.
inline constexpr std::size_t SHORTLIST_CLEAR_BATCH = 500;

// The uids flagged as shortlisted that are not in `wanted`, in no particular order.
Result<std::vector<std::int64_t>> collect_tracked_uids(Connection& connection,
                                                       const std::unordered_set<std::int64_t>& wanted);

// In one transaction: flags every listed uid (enrolling new ones, dated with the newest read's game
// date when it is known, and giving each one without history a baseline at that date), clears the flag
// of every other player, and drops rows that neither the squad nor a shortlist holds any more. Any
// failure undoes all of it.
VoidResult sync_shortlist_tracking(Connection& connection, std::span<const std::int64_t> uids);

// db_sync_tracked_players.
app::Command sync_tracked_players_command();

} // namespace tessary::db
