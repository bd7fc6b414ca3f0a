/*
 * Gathers what can be learnt of the game without reading its memory, and encodes it as JSON.
 * gather_compat_evidence collects the Steam installs, the open career's edition and the running
 * games; build_evidence then picks one game and works out its capabilities from plain values,
 * without touching the system. Running games and installs are identified by the same
 * identity_from_version, so both follow the same version rules.
 */
#include "compat/compat_status.hpp"

#include <nlohmann/json.hpp>

#include "compat/build_identity.hpp"
#include "db/editions.hpp"
#include "platform/windows_registry.hpp"
#include "reader/gameversion.hpp"
#include "steam/library_folders.hpp"
#include "json/encode.hpp"

namespace tessary::compat {

CompatStatus build_evidence(bool context_fm27, std::vector<fmgame::RunningGame> running,
                            std::vector<fmgame::InstallEntry> installs) {
    CompatStatus status;
    status.context_fm27 = context_fm27;
    // The chosen game comes from running as a pointer, so its pid and identity are copied before
    // running is moved into the status below. Without a chosen game, pid, identity and
    // capabilities all stay empty.
    if (const auto* chosen = fmgame::choose_game_process(running)) {
        status.selected_pid = chosen->pid;
        status.active = chosen->identity;
        for (auto capability : ALL_CAPABILITIES)
            status.capabilities.push_back(
                {capability, capability_availability(chosen->identity, capability)});
    }
    status.running = std::move(running);
    status.installs = std::move(installs);
    return status;
}

std::vector<fmgame::InstallEntry> scan_game_installs(const app::AppHandle& app) {
    // A platform without a registry is served by AbsentRegistry, so the library lookup runs the
    // same way in both cases.
    const platform::Registry* registry = app.platform().registry.get();
    platform::AbsentRegistry absent;
    auto libraries = steam::steam_library_folders(registry ? *registry : absent);
    // A failed lookup becomes an empty list of libraries, and below a plugin whose version cannot
    // be read becomes nullopt; both errors are dropped here, which keeps the scan from failing.
    return fmgame::scan_steam_libraries(
        libraries.value_or(std::vector<std::string>{}),
        [](const std::string& plugin) -> std::optional<reader::GameVersion> {
            auto version = reader::file_version_info(plugin);
            if (!version) return std::nullopt;
            return std::move(*version);
        },
        identity_from_version);
}

CompatStatus gather_compat_evidence(const app::AppHandle& app, const GameProbes& probes) {
    auto installs = scan_game_installs(app);
    bool context_fm27 = db::current_edition_is_fm27(app);
    auto running = fmgame::running_games(probes.game_processes(), probes.version_of, identity_from_version);
    return build_evidence(context_fm27, std::move(running), std::move(installs));
}

// Uses only the probes of the live context; the refused report in its slots plays no part in the
// status.
CompatStatus gather_compat_evidence(const app::AppHandle& app) {
    return gather_compat_evidence(app, live_gate_context().probes);
}

json::Value compat_status_json(const CompatStatus& status) {
    json::Value answer = json::Value::object();
    answer["context_edition"] = status.context_fm27 ? "fm27" : "fm26";
    json::Value running = json::Value::array();
    for (const auto& game : status.running) {
        json::Value entry = json::Value::object();
        entry["pid"] = game.pid;
        entry["identity"] = json::encode(game.identity);
        running.push_back(std::move(entry));
    }
    answer["running"] = std::move(running);
    // A missing pid or identity is written as null and not left out, so the answer has the same
    // six keys with or without a running game.
    answer["selected_pid"] = status.selected_pid ? json::Value(*status.selected_pid) : json::Value(nullptr);
    answer["active"] = status.active ? json::encode(*status.active) : json::Value(nullptr);
    json::Value capabilities = json::Value::array();
    for (const auto& entry : status.capabilities)
        capabilities.push_back(capability_availability_json(entry));
    answer["capabilities"] = std::move(capabilities);
    json::Value installs = json::Value::array();
    for (const auto& install : status.installs)
        installs.push_back(json::encode(install));
    answer["installs"] = std::move(installs);
    return answer;
}

} // namespace tessary::compat
