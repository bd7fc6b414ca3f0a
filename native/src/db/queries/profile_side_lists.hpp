#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_profile.hpp"

// The lists of one player's profile, each read with one statement through the leading uid of its table's
// key. Each gives its whole list or the error of the first row that fails.
namespace tessary::db::queries {

// Ascending by the bytes of attr_key.
Result<std::vector<AttributeEntry>> load_profile_attributes(Connection& connection, std::int64_t uid);
// Most familiar first.
Result<std::vector<PositionEntry>> load_profile_positions(Connection& connection, std::int64_t uid);
// Every nationality with its eligibility verdict, in the statement's row order.
Result<std::vector<EligibleNation>> load_profile_nationalities(Connection& connection, std::int64_t uid);
// Nothing when the player has no statistics row.
Result<std::optional<PlayerStatsRow>> load_profile_stats(Connection& connection, std::int64_t uid);
// Club statuses before nation statuses, then by entity and category.
Result<std::vector<HomegrownEntry>> load_profile_homegrown(Connection& connection, std::int64_t uid);
// Whether the save holds a homegrown status of anyone: only a full read fills them, so an empty list
// means "none" only when this is true. Any failure reads as false.
bool homegrown_data_present(Connection& connection);

// The five lists and the presence flag, in that order, into the profile.
VoidResult fill_profile_side_lists(Connection& connection, PlayerProfile& profile);

} // namespace tessary::db::queries
