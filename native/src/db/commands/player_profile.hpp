#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The registry rows of the player profile: the profile of one player, the statistics of a list of players.
std::vector<app::Command> player_profile_commands();

} // namespace tessary::db
