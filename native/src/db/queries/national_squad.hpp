#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_list_row.hpp"

// The squad of one nation at one level ("Senior", "U23", "U21", "U19", "U17") as rows of the player list.
namespace tessary::db::queries {

inline constexpr std::string_view SENIOR_LEVEL = "Senior";

// Players of the save called up, by shirt number (none counting as 999), then uid; a sex filter lets a
// player of unknown sex pass. Completed like a page of the player search, without EU status.
Result<std::vector<PlayerListRow>> query_national_squad(Connection& connection, std::int64_t nation_id,
                                                        std::string_view level,
                                                        std::optional<std::int64_t> sex);

// One row of the squad statement.
Result<PlayerListRow> read_national_player_row(const Statement& statement);

} // namespace tessary::db::queries
