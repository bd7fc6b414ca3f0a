#pragma once

#include <string_view>
#include <vector>

#include "app/command.hpp"
#include "core/result.hpp"
#include "db/queries/player_filter.hpp"

namespace tessary::db {

// The filter under `key` of a call's argument object, or the call's rejection text
// ("invalid args `filter` for command `db_query_players`: ...").
Result<queries::PlayerFilter> command_arg_player_filter(std::string_view command, std::string_view key,
                                                        const app::Payload& payload);

// The registry rows of the player search: db_query_players, db_query_players_counted, db_count_players.
std::vector<app::Command> player_search_commands();

} // namespace tessary::db
