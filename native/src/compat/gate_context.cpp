/*
 * Connects the gates to the running system: live_gate_context fills the probes with real process,
 * file and environment functions and points at one shared RefusalSlots object.
 * last_plugin_fingerprint and last_refused_report read that same object, so they see what was
 * stored through the live context. A context built with other slots leaves it untouched.
 */
#include "compat/gate_context.hpp"

#include <cstdlib>

#include "compat/build_identity.hpp"
#include "reader/gameversion.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"

namespace tessary::compat {

namespace {

constexpr std::uint64_t PLUGIN_HEAD_BYTES = 4096;

std::optional<reader::Bytes> plugin_head_of_process(std::uint32_t pid) {
    auto process = reader::open_game_process(pid);
    if (!process) return std::nullopt;
    auto module = reader::find_game_module(pid, reader::GAME_MODULE);
    if (!module) return std::nullopt;
    return read_module_head(**process, module->base);
    // The process handle closes with the source; nothing of the close can fail the caller.
}

// The function-local static is built once on first use, even when several threads call at the same
// time, and keeps its address until the program ends, which lets the live context hold a plain
// pointer to it.
RefusalSlots& process_slots() {
    static RefusalSlots slots;
    return slots;
}

} // namespace

std::optional<std::string> process_env(std::string_view name) {
    // The copy into std::string supplies the terminating zero that getenv needs and a string_view
    // does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool switch_on(const EnvReader& env, std::string_view name) {
    auto value = env(name);
    return value && *value == "1";
}

void RefusalSlots::store_fingerprint(reader::PluginFingerprint fingerprint) {
    std::lock_guard lock(fingerprint_mutex_);
    fingerprint_ = std::move(fingerprint);
}

std::optional<reader::PluginFingerprint> RefusalSlots::fingerprint() const {
    std::lock_guard lock(fingerprint_mutex_);
    // Copied while the lock is held, so the caller's value stays intact when another thread stores
    // a new one.
    return fingerprint_;
}

void RefusalSlots::store_refused_report(BuildReportInputs report) {
    std::lock_guard lock(report_mutex_);
    report_ = std::move(report);
}

std::optional<BuildReportInputs> RefusalSlots::refused_report() const {
    std::lock_guard lock(report_mutex_);
    return report_;
}

const GateContext& live_gate_context() {
    static const GateContext context{
        GameProbes{
            .game_processes = reader::list_game_processes,
            .version_of = reader::game_version_of_process,
            .loaded_plugin =
                [](std::uint32_t pid) { return reader::game_module_path(pid, reader::GAME_MODULE); },
            .locate_plugin = reader::locate_game_plugin,
            .fingerprint = [](const std::string& path) { return reader::plugin_fingerprint(path); },
            .plugin_head = plugin_head_of_process,
            .release_pins = release_pins_for_version,
            .env = process_env,
        },
        &process_slots(),
    };
    return context;
}

std::optional<reader::PluginFingerprint> last_plugin_fingerprint() {
    return process_slots().fingerprint();
}

std::optional<BuildReportInputs> last_refused_report() {
    return process_slots().refused_report();
}

std::optional<reader::Bytes> read_module_head(const reader::MemorySource& source, std::uint64_t base) {
    auto bytes = source.read(base, PLUGIN_HEAD_BYTES);
    // A read shorter than PLUGIN_HEAD_BYTES is passed on as it is; only a failed or empty one
    // gives nothing.
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

} // namespace tessary::compat
