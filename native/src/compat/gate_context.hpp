#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/build_report.hpp"
#include "compat/registry.hpp"
#include "core/result.hpp"
#include "reader/gameversion.hpp"
#include "reader/memory.hpp"
#include "reader/release_identity.hpp"

// What the read gates and the build report take from the world (the game's processes, files and memory,
// the release pins, the environment's test switches) and the two slots the refusal gate keeps for the
// run. The live context reads the real system and holds the process-wide slots; tests build their own.
namespace tessary::compat {

using EnvReader = std::function<std::optional<std::string>(std::string_view name)>;

// The variable of this process's environment; nothing when unset.
std::optional<std::string> process_env(std::string_view name);

// A test switch is on only when its variable holds exactly "1".
bool switch_on(const EnvReader& env, std::string_view name);

struct GameProbes {
    // The running fm.exe processes.
    std::function<std::vector<std::uint32_t>()> game_processes;
    std::function<reader::VersionReading(std::uint32_t pid)> version_of;
    // The on-disk path of the game_plugin.dll loaded in the process.
    std::function<std::optional<std::string>(std::uint32_t pid)> loaded_plugin;
    // The loaded module, else the one in the install beside the executable.
    std::function<std::optional<std::string>(std::uint32_t pid)> locate_plugin;
    std::function<Result<reader::PluginFingerprint>(const std::string& path)> fingerprint;
    // The first 4,096 bytes of game_plugin.dll as mapped in the process.
    std::function<std::optional<reader::Bytes>(std::uint32_t pid)> plugin_head;
    std::function<std::optional<std::vector<ReleasePin>>(const reader::VersionReading&)> release_pins;
    EnvReader env;
};

// The refusal gate's memory of the run: the fingerprint of the last FM27 preflight and the report of the
// last refused read. Each is replaced whole and never cleared; each has its own lock, held only to copy
// or replace the value.
class RefusalSlots {
public:
    void store_fingerprint(reader::PluginFingerprint fingerprint);
    std::optional<reader::PluginFingerprint> fingerprint() const;
    void store_refused_report(BuildReportInputs report);
    std::optional<BuildReportInputs> refused_report() const;

private:
    mutable std::mutex fingerprint_mutex_;
    std::optional<reader::PluginFingerprint> fingerprint_;
    mutable std::mutex report_mutex_;
    std::optional<BuildReportInputs> report_;
};

struct GateContext {
    GameProbes probes;
    RefusalSlots* slots = nullptr;
};

// The real game, the real environment and the process-wide slots.
const GateContext& live_gate_context();

// Copies of the process-wide slots.
std::optional<reader::PluginFingerprint> last_plugin_fingerprint();
std::optional<BuildReportInputs> last_refused_report();

// The first bytes of the module at `base` in the source; nothing when the read fails.
std::optional<reader::Bytes> read_module_head(const reader::MemorySource& source, std::uint64_t base);

} // namespace tessary::compat
