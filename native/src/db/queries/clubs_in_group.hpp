#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/club_directory.hpp"

// The last level of the club finder: the senior clubs of one competition, or a nation's senior clubs that
// belong to no competition of a nation. Rows as the club directory's, with `league_name` the club's own
// competition; every club with a counted player is kept.
namespace tessary::db::queries {

inline constexpr std::uint32_t CLUBS_IN_GROUP_DEFAULT_LIMIT = 200;

struct ClubsInGroupQuery {
    std::int64_t nation_id = 0;
    // Given: that competition's clubs, whatever the nation.
    std::optional<std::int64_t> league_id;
    std::optional<std::int64_t> sex;
    // 0 means CLUBS_IN_GROUP_DEFAULT_LIMIT.
    std::uint32_t limit = 0;
    bool scout_fog = false;
};

Result<std::vector<ClubDirRow>> query_clubs_in_group(Connection& connection, const ClubsInGroupQuery& query);

} // namespace tessary::db::queries
