#pragma once

#include <vector>

#include "app/command.hpp"
#include "json/value.hpp"

// Whether the game runs, and which process it is. The commands that need the compatibility code's
// decisions as well (where the game is installed, the batched player read) are registered above it.
namespace tessary::reader {

// {"pid": the running game's process id or null, "running": whether it runs}.
json::Value reader_status_handler();

std::vector<app::Command> reader_commands();

} // namespace tessary::reader
