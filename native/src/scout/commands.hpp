#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::scout {

// The registry rows of Scout mode's knowledge: scout_status and scout_populate.
std::vector<app::Command> scout_commands();

} // namespace tessary::scout
