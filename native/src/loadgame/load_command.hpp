#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_handle.hpp"
#include "app/command.hpp"
#include "app/managed_states.hpp"
#include "core/result.hpp"
#include "loadgame/load_result.hpp"

// "Read this save": finds the running game, runs the gates that decide whether it may be read and its read
// written, reads the whole game, and hands the read to the load run, which writes the save's database and
// makes it the open save. Progress reaches the page as "load-edition", "load-progress" and "load-done".
// It never writes to the game process.
namespace tessary::loadgame {

inline constexpr std::string_view LOAD_EDITION_EVENT = "load-edition";
inline constexpr std::string_view LOAD_DONE_EVENT = "load-done";
inline constexpr std::string_view NOT_RUNNING = "Football Manager is not running";

// The command's handler; `active_hint` is the entity id of the manager job the user worked in last.
Result<LoadGameResult> load_game(const app::AppHandle& app, std::optional<std::int64_t> active_hint,
                                 app::SaveDb& save_db, app::SaveDbRo& save_db_ro, app::GlobalDb& global_db);

// Adds the time the command spent before the run to the newest full read's duration in the open save's
// read log (the run has set it to its own total). A poisoned lock, no open save or an error changes nothing.
void add_front_time(app::SaveDb& save_db, std::uint64_t front_ms);

std::vector<app::Command> loadgame_commands();

} // namespace tessary::loadgame
