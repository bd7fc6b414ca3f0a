#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The registry rows of the player table's extras: a page's attributes and positions, statistic
// percentiles, the recommendation score's inputs and storage, and the export of matching uids. Each
// answers an empty result while no save is open.
std::vector<app::Command> player_page_commands();

} // namespace tessary::db
