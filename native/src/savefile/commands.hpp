#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "savefile/listing.hpp"
#include "savefile/summary.hpp"

// The save-file commands: the game's save files with their summaries, the folder they lie in, and the
// summary of one file named by its path. Listing and folder never answer an error.
namespace tessary::savefile {

std::vector<SaveFileEntry> savefile_list_handler(const app::AppHandle& app);
std::optional<std::string> savefile_find_folder_handler(const app::AppHandle& app);
Result<SaveGameSummary> savefile_read_summary_handler(std::string path);

std::vector<app::Command> savefile_commands();

} // namespace tessary::savefile
