#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::commands {

// The registry rows of the graphics-folder commands (faces, regen packs, logos, the graphics root, the
// master face config).
std::vector<app::Command> graphics_commands();

} // namespace tessary::commands
