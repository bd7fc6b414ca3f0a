#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::commands {

// The registry rows of the shell's own commands.
std::vector<app::Command> shell_commands();

} // namespace tessary::commands
