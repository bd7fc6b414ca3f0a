#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The registry rows of the national squads with their refresh from the running game, the national-team
// pool, and the save's reference league.
std::vector<app::Command> national_team_commands();

} // namespace tessary::db
