#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_handle.hpp"
#include "compat/availability.hpp"
#include "compat/game_identity.hpp"
#include "compat/gate_context.hpp"
#include "fmgame/install_detection.hpp"
#include "json/value.hpp"

// What the system makes of the game on this PC without reading its memory: the running game processes
// with their identities, the one the reader would use, the capabilities the registry grants its build,
// and the installs of the Steam libraries.
namespace tessary::compat {

struct CompatStatus {
    // The open career's edition is FM27.
    bool context_fm27 = false;
    std::vector<fmgame::RunningGame> running;
    std::optional<std::uint32_t> selected_pid;
    std::optional<GameIdentity> active;
    // One entry per capability for the active identity; empty without one.
    std::vector<CapabilityAvailability> capabilities;
    std::vector<fmgame::InstallEntry> installs;
};

CompatStatus build_evidence(bool context_fm27, std::vector<fmgame::RunningGame> running,
                            std::vector<fmgame::InstallEntry> installs);

// The game installs of the Steam libraries the registry names, each identified from its plugin's version.
// Never fails: an unreadable library or plugin leaves fewer entries.
std::vector<fmgame::InstallEntry> scan_game_installs(const app::AppHandle& app);

// Never fails: whatever cannot be read leaves fewer entries or a fallback identity.
CompatStatus gather_compat_evidence(const app::AppHandle& app, const GameProbes& probes);
CompatStatus gather_compat_evidence(const app::AppHandle& app);

// {"context_edition", "running", "selected_pid", "active", "capabilities", "installs"}, in this order.
json::Value compat_status_json(const CompatStatus& status);

} // namespace tessary::compat
