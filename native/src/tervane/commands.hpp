#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::tervane {

// The registry rows of the companion mod's commands.
std::vector<app::Command> tervane_commands();

} // namespace tessary::tervane
