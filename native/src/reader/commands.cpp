#include "reader/commands.hpp"

#include <nlohmann/json.hpp>

#include "fmgame/install_detection.hpp"
#include "platform/windows_registry.hpp"
#include "reader/gameversion.hpp"
#include "reader/process.hpp"
#include "reader/read_players.hpp"
#include "steam/library_folders.hpp"

namespace tessary::reader {

json::Value reader_status_handler() {
    auto pid = find_fm_process();
    json::Value answer = json::Value::object();
    answer["pid"] = pid ? json::Value(*pid) : json::Value(nullptr);
    answer["running"] = pid.has_value();
    return answer;
}

json::Value detect_game_install(const app::AppHandle& app) {
    const platform::Registry* registry = app.platform().registry.get();
    platform::AbsentRegistry absent;
    auto libraries = steam::steam_library_folders(registry ? *registry : absent);
    auto installs = fmgame::scan_steam_libraries(
        libraries.value_or(std::vector<std::string>{}),
        [](const std::string& plugin) -> std::optional<GameVersion> {
            auto version = file_version_info(plugin);
            if (!version) return std::nullopt;
            return std::move(*version);
        },
        identity_from_version);
    return fmgame::read_install_identity(installs);
}

std::vector<app::Command> reader_commands() {
    return {
        app::command<reader_status_handler>("reader_status", app::Mode::Sync),
        app::command<detect_game_install>("detect_fm", app::Mode::Async, app::app_handle),
        app::command<read_players>("read_players", app::Mode::Async, app::app_handle),
    };
}

} // namespace tessary::reader
