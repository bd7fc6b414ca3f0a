#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The registry rows of the club, competition and nation lists and the division comparison. Each reads
// the open save under its lock and answers an empty result while no save is open.
std::vector<app::Command> club_commands();

} // namespace tessary::db
