/*
 * Binds three command names to thin handlers that pass straight on to the listing and summary
 * code. All run in async mode; two receive the app handle, and the third a "path" text argument,
 * whose failure to read is returned as an error.
 */
#include "savefile/commands.hpp"

#include <filesystem>
#include <utility>

namespace tessary::savefile {

std::vector<SaveFileEntry> savefile_list_handler(const app::AppHandle& app) {
    return list_save_files(app);
}

std::optional<std::string> savefile_find_folder_handler(const app::AppHandle& app) {
    return save_games_folder(app);
}

Result<SaveGameSummary> savefile_read_summary_handler(std::string path) {
    return read_save_game_summary(std::filesystem::path(std::move(path)));
}

std::vector<app::Command> savefile_commands() {
    return {
        app::command<savefile_list_handler>("savefile_list", app::Mode::Async, app::app_handle),
        app::command<savefile_find_folder_handler>("savefile_find_folder", app::Mode::Async, app::app_handle),
        app::command<savefile_read_summary_handler>("savefile_read_summary", app::Mode::Async,
                                                    app::arg<std::string>("path")),
    };
}

} // namespace tessary::savefile
