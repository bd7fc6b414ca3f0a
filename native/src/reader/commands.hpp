#pragma once

#include <vector>

#include "app/command.hpp"
#include "json/value.hpp"

// The game-status commands (whether the game runs, where it is installed) and the batched player read.
namespace tessary::reader {

// {"pid": the running game's process id or null, "running": whether it runs}.
json::Value reader_status_handler();

// The installed FM26 found through the Steam libraries, as `read_install_identity` answers it.
json::Value detect_game_install(const app::AppHandle& app);

std::vector<app::Command> reader_commands();

} // namespace tessary::reader
