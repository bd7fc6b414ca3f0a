#include "compat/commands.hpp"

#include "compat/build_identity.hpp"
#include "compat/build_report.hpp"
#include "compat/compat_status.hpp"
#include "fmgame/install_detection.hpp"
#include "platform/windows_registry.hpp"
#include "reader/gameversion.hpp"
#include "steam/library_folders.hpp"

namespace tessary::compat {

json::Value compat_status_handler(const app::AppHandle& app) {
    return compat_status_json(gather_compat_evidence(app));
}

std::optional<std::string> compat_build_report_handler(const app::AppHandle& app) {
    return compose_build_report(app);
}

json::Value detect_game_install(const app::AppHandle& app) {
    const platform::Registry* registry = app.platform().registry.get();
    platform::AbsentRegistry absent;
    auto libraries = steam::steam_library_folders(registry ? *registry : absent);
    auto installs = fmgame::scan_steam_libraries(
        libraries.value_or(std::vector<std::string>{}),
        [](const std::string& plugin) -> std::optional<reader::GameVersion> {
            auto version = reader::file_version_info(plugin);
            if (!version) return std::nullopt;
            return std::move(*version);
        },
        identity_from_version);
    return fmgame::read_install_identity(installs);
}

std::vector<app::Command> compat_commands() {
    return {
        app::command<compat_status_handler>("compat_status", app::Mode::Async, app::app_handle),
        app::command<compat_build_report_handler>("compat_build_report", app::Mode::Async, app::app_handle),
        app::command<detect_game_install>("detect_fm", app::Mode::Async, app::app_handle),
    };
}

} // namespace tessary::compat
